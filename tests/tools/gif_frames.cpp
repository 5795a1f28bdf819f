/*
 * Reads a whole GIF with giflib, paints its images in order onto one canvas of the file's screen
 * size and copies the canvas after each, so a frame that stores just a changed rectangle still
 * comes back whole.
 */
#include "tests/tools/gif_frames.hpp"

#include <gif_lib.h>

#include <memory>
#include <stdexcept>

namespace lumo3d::tools {

std::vector<GifFrame> read_gif_frames(const std::string& path) {
    int error = 0;
    const auto close = [](GifFileType* file) {
        int ignored = 0;
        DGifCloseFile(file, &ignored);
    };
    std::unique_ptr<GifFileType, decltype(close)> file(DGifOpenFileName(path.c_str(), &error), close);
    // A failed open gives null, which must not reach DGifSlurp; the unique_ptr skips its deleter
    // for null too.
    if (!file || DGifSlurp(file.get()) != GIF_OK) {
        throw std::runtime_error("cannot read " + path + " as a GIF");
    }
    std::vector<GifFrame> frames;
    pc98::RgbImage canvas(static_cast<std::uint32_t>(file->SWidth), static_cast<std::uint32_t>(file->SHeight));
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : file->SColorMap;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType c = map->Colors[image.RasterBits[y * d.Width + x]];
                canvas.set(static_cast<std::uint32_t>(d.Left + x), static_cast<std::uint32_t>(d.Top + y),
                           pc98::Rgb{c.Red, c.Green, c.Blue});
            }
        }
        // Zeroed first, so an image with no control block gets a delay of 0.
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(file.get(), i, &control);
        frames.push_back(GifFrame{canvas, control.DelayTime});
    }
    return frames;
}

}  // namespace lumo3d::tools
