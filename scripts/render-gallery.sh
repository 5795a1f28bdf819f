#!/bin/sh
# Renders the gallery: each scene of examples/gallery/gallery.txt at its frame, with lumo3d
# render, into docs/gallery/NAME.png, and writes docs/gallery.md, each picture beside its scene
# file. Run it after changing a scene (and look at the pictures), then the gallery test's hashes
# with LUMO3D_REWRITE_GOLDEN=1 build/default/gallery_tests.
#
#   scripts/render-gallery.sh [LUMO3D]     (LUMO3D: the program, build/default/lumo3d by default)
set -eu
cd "$(dirname "$0")/.."
lumo3d=${1:-build/default/lumo3d}
if [ ! -x "$lumo3d" ]; then
    echo "render-gallery: no lumo3d program at $lumo3d (build it with scripts/build.sh)" >&2
    exit 1
fi
mkdir -p docs/gallery
page=docs/gallery.md.new
{
    echo "# Gallery"
    echo
    echo "Scenes the project ships in \`examples/gallery\`, each in a folder of its own with the models and"
    echo "textures that \`examples/gallery/make_assets.py\` makes. Each picture is one frame as \`lumo3d render\`"
    echo "writes it (\`lumo3d render examples/gallery/NAME/NAME.toml -o NAME.gif\` renders the whole"
    echo "animation); \`scripts/render-gallery.sh\` made them and this page, and the tests render every one"
    echo "with both residents against its kept hash."
} > "$page"
grep -v '^#' examples/gallery/gallery.txt | while read -r name frame title; do
    [ -n "$name" ] || continue
    scene=examples/gallery/$name/$name.toml
    echo "render-gallery: $scene, frame $frame"
    "$lumo3d" render "$scene" --frame "$frame" -o "docs/gallery/$name.png"
    {
        echo
        echo "## $title"
        echo
        echo "<table><tr>"
        echo "<td valign=\"top\"><img src=\"gallery/$name.png\" width=\"480\" alt=\"$title: frame $frame of $name.toml\"></td>"
        echo "<td valign=\"top\">"
        echo
        echo "\`examples/gallery/$name/$name.toml\`, frame $frame:"
        echo
        echo '```toml'
        cat "$scene"
        echo '```'
        echo
        echo "</td>"
        echo "</tr></table>"
    } >> "$page"
done
mv "$page" docs/gallery.md
echo "render-gallery: wrote docs/gallery.md"
