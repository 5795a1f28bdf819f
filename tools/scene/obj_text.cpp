/*
 * Checks an OBJ text line by line and writes the form of it that tinyobjloader is given. ObjLines
 * splits a line into words and refuses the first bad statement, number or index with a SceneError
 * at its place. It counts v, vt and vn lines as they pass, since a face may name only what came
 * before it. library_text gets one line for each line read: numbers as written, faces rebuilt,
 * material names as numbers, and an empty line for the rest. Names of libraries and materials and
 * the ignored statements are gathered apart in the ObjText.
 */
#include "tools/scene/obj_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "tools/printable_text.hpp"
#include "tools/scene/scene_error.hpp"

namespace lumo3d::tools::scene {

namespace {

// A view into the line it was cut from, so it must not outlive the text. The column counts bytes.
struct Word {
    std::string_view text;
    int column = 0;  // 1-based
};

bool is_blank(char c) {
    // The carriage return is a blank so that lines ending in CR LF leave none on their last word.
    return c == ' ' || c == '\t' || c == '\r';
}

std::vector<Word> words_of(std::string_view line) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i])) {
            ++i;
        }
        if (i > start) {
            words.push_back(Word{line.substr(start, i - start), static_cast<int>(start) + 1});
        }
    }
    return words;
}

// A finite decimal number as from_chars reads one: an optional minus, digits with at most one
// point (at least one digit), an optional exponent; no plus sign, no "inf" or "nan", no hex. Not
// from_chars itself: the web build's C++ library has none for floating point.
bool is_number(std::string_view text) {
    const auto digits = [&text](std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        return end - at;
    };
    std::size_t i = text.starts_with('-') ? 1 : 0;
    std::size_t mantissa = digits(i);
    i += mantissa;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = digits(i + 1);
        mantissa += fraction;
        i += 1 + fraction;
    }
    // Digits on both sides of the point count together: "5." and ".5" pass with one digit, while
    // "." and "-" have none.
    if (mantissa == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const std::size_t sign = i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-') ? 1 : 0;
        const std::size_t exponent = digits(i + 1 + sign);
        if (exponent == 0) {
            return false;
        }
        i += 1 + sign + exponent;
    }
    if (i != text.size()) {
        return false;
    }
    // strtod needs a terminating zero, which a view does not promise. The form has been checked by
    // now, so only the size is left to test: "1e999" becomes infinity and is refused.
    const std::string copy(text);
    return std::isfinite(std::strtod(copy.c_str(), nullptr));
}

// One index of a face corner: 1-based, or negative from the end of what came before.
bool index_fits(std::string_view text, long count) {
    // With 4 vertices so far, 4 and -4 fit, and 5, -5 and 0 do not. from_chars reports an error
    // for an empty text, a plus sign or a number too large for long, and the test of `end` refuses
    // what is left over, as in "3x".
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0) {
        return false;
    }
    return value > 0 ? value <= count : -value <= count;
}

// Read and of no use to a picture: names of groups and objects, smoothing groups (the service's
// faces are flat), display and rendering attributes.
const std::set<std::string_view> silent_statements{"o",        "g",   "s",          "mg",        "bevel", "c_interp",
                                                   "d_interp", "lod", "shadow_obj", "trace_obj", "ctech", "stech"};
// Free-form curves and surfaces, which the tool does not turn into polygons.
const std::set<std::string_view> free_form_statements{"vp",   "cstype", "deg",  "bmat", "step", "curv", "curv2", "surf",
                                                      "parm", "trim",   "hole", "scrv", "sp",   "end",  "con"};

// Good for one read(), which moves the result out of the object. The text and the file name are
// held by reference and must outlive it.
class ObjLines {
public:
    ObjLines(std::string_view text, const std::string& file) : m_text(text), m_file(file) {}

    ObjText read() {
        if (const std::size_t nul = m_text.find('\0'); nul != std::string_view::npos) {
            const auto line =
                static_cast<int>(std::count(m_text.begin(), m_text.begin() + static_cast<long>(nul), '\n'));
            throw SceneError(SourcePlace{m_file, line + 1, 0},
                             "not an OBJ file: it holds binary data (a zero byte), where an OBJ file is text");
        }
        for_each_line(m_text, [this](std::string_view line, int number) {
            // Set before read_line, because fail, ignore and argument take their line number from
            // it.
            m_line = number;
            read_line(line.substr(0, line.find('#')));
            // Added also after a line that gave nothing, which keeps line N of library_text the
            // counterpart of line N of the file.
            m_out.library_text += '\n';
        });
        return std::move(m_out);
    }

private:
    [[noreturn]] void fail(const Word& word, const std::string& message) const {
        throw SceneError(SourcePlace{m_file, m_line, word.column}, message);
    }

    void ignore(const std::string& kind, std::string_view keyword) {
        IgnoredStatements& ignored = m_out.ignored[kind];
        if (ignored.count++ == 0) {
            ignored.first_line = m_line;
            ignored.keyword = keyword;
        }
    }

    // The rest of the line after the keyword, trimmed.
    ObjStatement argument(std::string_view line, const std::vector<Word>& words) const {
        // `words` must come from this `line` and hold at least the keyword, whose place stands in
        // when there is no argument.
        if (words.size() < 2) {
            return ObjStatement{"", m_line, words[0].column};
        }
        // Cut from the line and not joined from the words, so that blanks inside a name stay as
        // they were written.
        std::string_view rest = line.substr(static_cast<std::size_t>(words[1].column - 1));
        while (!rest.empty() && is_blank(rest.back())) {
            rest.remove_suffix(1);
        }
        return ObjStatement{std::string(rest), m_line, words[1].column};
    }

    void read_line(std::string_view line) {
        const std::vector<Word> words = words_of(line);
        if (words.empty()) {
            return;
        }
        const std::string_view keyword = words[0].text;
        if (keyword == "v" || keyword == "vn" || keyword == "vt") {
            read_numbers(line, words);
        } else if (keyword == "f") {
            read_face(words);
        } else if (keyword == "mtllib") {
            // Nothing goes to library_text for an mtllib: read_obj_file puts in one of its own. A
            // line without a name is passed over.
            ObjStatement library = argument(line, words);
            if (!library.text.empty()) {
                m_out.libraries.push_back(std::move(library));
            }
        } else if (keyword == "usemtl") {
            ObjStatement used = argument(line, words);
            // The size before the push is the index the name will have in materials_used. "rock",
            // "moss", "rock" become #0, #1 and #0, and the place kept for rock is its first.
            const auto [name, added] = m_used_names.emplace(used.text, m_out.materials_used.size());
            if (added) {
                m_out.materials_used.push_back(std::move(used));
            }
            m_out.library_text += "usemtl #" + std::to_string(name->second);
        } else if (keyword == "l" || keyword == "p" || keyword == "usemap" || keyword == "maplib") {
            ignore(std::string(keyword), keyword);
        } else if (free_form_statements.contains(keyword)) {
            ignore("curv", keyword);
        } else if (!silent_statements.contains(keyword)) {
            fail(words[0], "unknown OBJ statement '" + printable_excerpt(keyword) + "'");
        }
    }

    void read_numbers(std::string_view line, const std::vector<Word>& words) {
        const std::string_view keyword = words[0].text;
        // A vt may give u alone. More numbers than the least are let through, but each of them
        // must still pass is_number.
        const std::size_t least = keyword == "vt" ? 1 : 3;
        if (words.size() < least + 1) {
            fail(words[0], "'" + std::string(keyword) + "' needs " + std::to_string(least) + " numbers");
        }
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (!is_number(words[i].text)) {
                fail(words[i], "expected a number, not '" + printable_excerpt(words[i].text) + "'");
            }
        }
        if (keyword == "v") {
            ++m_positions;
            // x y z r g b: a colour for the vertex, which faces do not show (they take their
            // material's colour).
            if (words.size() >= 7) {
                ignore("colours", "v");
            }
        } else {
            ++(keyword == "vt" ? m_texcoords : m_normals);
        }
        m_out.library_text += line;
    }

    // Corners v, v/vt, v//vn or v/vt/vn; an empty last part (v//, v/) stands for none.
    void read_face(const std::vector<Word>& words) {
        if (words.size() < 4) {
            fail(words[0], "a face needs at least three vertices");
        }
        std::string face = "f";
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string_view corner = words[i].text;
            const std::size_t slash = corner.find('/');
            // In "3//5" the slashes are at 1 and 2, so vt is empty and vn is "5". In "3/7" there
            // is no second one; the length given to substr is then far too large, and substr stops
            // at the end of the corner with "7".
            const std::size_t second = slash == std::string_view::npos ? slash : corner.find('/', slash + 1);
            const std::string_view v = corner.substr(0, slash);
            const std::string_view vt =
                slash == std::string_view::npos ? std::string_view{} : corner.substr(slash + 1, second - slash - 1);
            const std::string_view vn =
                second == std::string_view::npos ? std::string_view{} : corner.substr(second + 1);
            const bool fits = index_fits(v, m_positions) && (vt.empty() || index_fits(vt, m_texcoords)) &&
                              (vn.empty() || index_fits(vn, m_normals));
            if (!fits) {
                fail(words[i], "face corner '" + printable_excerpt(corner) + "' names a vertex that is not there (" +
                                   std::to_string(m_positions) + " v, " + std::to_string(m_texcoords) + " vt, " +
                                   std::to_string(m_normals) + " vn so far)");
            }
            // Negative indices go on as written. They count back to the same vertices for the
            // library, because library_text holds each v, vt and vn line that came before.
            face += " " + std::string(v);
            // Drops empty last parts: "3/" and "3//" become "3" and "3/7/" becomes "3/7", while
            // "3//5" keeps both slashes.
            if (!vt.empty() || !vn.empty()) {
                face += "/" + std::string(vt);
            }
            if (!vn.empty()) {
                face += "/" + std::string(vn);
            }
        }
        m_out.library_text += face;
    }

    std::string_view m_text;
    const std::string& m_file;
    ObjText m_out;
    int m_line = 0;
    // Statements accepted so far, the limits that index_fits tests a corner against.
    long m_positions = 0, m_texcoords = 0, m_normals = 0;
    // Each usemtl name with its N in "usemtl #N", which is also its index in materials_used.
    std::map<std::string, std::size_t> m_used_names;
};

}  // namespace

ObjText read_obj_text(std::string_view text, const std::string& file) {
    return ObjLines(text, file).read();
}

}  // namespace lumo3d::tools::scene
