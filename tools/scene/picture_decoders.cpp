/*
 * Turns PNG, JPEG, TGA and BMP bytes held in memory into a DotPicture of four bytes a dot. The
 * decoders share no state but keep one order: parse the header, let check_size throw on the
 * declared size, and only then allocate and decode, so that a tiny file declaring a huge picture
 * is refused before its dots take memory. Refusals leave by exception, so the JPEG handle and
 * stb_image's buffer are held by unique_ptrs.
 */
#include "tools/scene/picture_decoders.hpp"

#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tools/png_record.hpp"

// stb_image for the two kinds it is the well-kept decoder of on Debian, and for nothing else: no
// file access, no floating-point pictures.
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace lumo3d::tools::scene {

namespace {

struct JpegHandle {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// Widened before multiplying: 40000 by 40000 dots need 6,400,000,000 bytes, which 32-bit
// arithmetic would wrap to a far smaller buffer.
std::size_t rgba_bytes(std::uint32_t width, std::uint32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

}  // namespace

DotPicture decode_png(std::string_view bytes, const SizeCheck& check_size) {
    PngRecord png;
    const auto fail = [&png] { throw PictureError("libpng: " + png.message()); };
    if (!png_image_begin_read_from_memory(&png.get(), bytes.data(), bytes.size())) {
        fail();
    }
    check_size(png.get().width, png.get().height);
    // Set between the two libpng calls, this has grey, palette and 16-bit files converted to the
    // 8-bit RGBA that the buffer is sized for.
    png.get().format = PNG_FORMAT_RGBA;
    DotPicture picture;
    picture.width = static_cast<int>(png.get().width);
    picture.height = static_cast<int>(png.get().height);
    picture.rgba.resize(rgba_bytes(png.get().width, png.get().height));
    // A row stride of 0 means rows packed without padding, top row first; no background is needed
    // because alpha is kept.
    if (!png_image_finish_read(&png.get(), nullptr, picture.rgba.data(), 0, nullptr)) {
        fail();
    }
    return picture;
}

DotPicture decode_jpeg(std::string_view bytes, const SizeCheck& check_size) {
    const std::unique_ptr<void, JpegHandle> handle(tjInitDecompress());
    if (!handle) {
        throw PictureError("libjpeg-turbo could not start");
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colour_space = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colour_space) != 0) {
        throw PictureError(std::string("libjpeg-turbo: ") + tjGetErrorStr2(handle.get()));
    }
    check_size(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    DotPicture picture;
    picture.width = width;
    picture.height = height;
    // Must hold width * 4 bytes for each row, as the pitch of 0 passed below packs the rows.
    picture.rgba.resize(rgba_bytes(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
    // A damaged file is refused rather than shown grey where its data ends; a progressive file
    // of more than 500 scans (which could take minutes to decode) too.
    if (tjDecompress2(handle.get(), data, size, picture.rgba.data(), width, 0, height, TJPF_RGBA,
                      TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
        throw PictureError(std::string("libjpeg-turbo: ") + tjGetErrorStr2(handle.get()));
    }
    return picture;
}

DotPicture decode_stb_picture(std::string_view bytes, const SizeCheck& check_size) {
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // stb_image takes the length as an int, so a longer input would be narrowed to a wrong one.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw PictureError("stb_image: too large");
    }
    const int size = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (stbi_info_from_memory(data, size, &width, &height, &channels) == 0) {
        throw PictureError(std::string("stb_image: ") + stbi_failure_reason());
    }
    // A BMP stored top row first gives its height as a negative number here.
    const auto magnitude = [](int v) { return static_cast<std::uint32_t>(std::llabs(static_cast<long long>(v))); };
    // A height of -600 is checked as 600.
    check_size(magnitude(width), magnitude(height));
    // Loading sets width and height again, the height now positive, which the casts below rely on.
    // The buffer has the 4 channels asked for, whatever count the file reports in channels.
    const std::unique_ptr<stbi_uc, void (*)(void*)> dots(
        stbi_load_from_memory(data, size, &width, &height, &channels, 4), stbi_image_free);
    if (!dots) {
        throw PictureError(std::string("stb_image: ") + stbi_failure_reason());
    }
    DotPicture picture;
    picture.width = width;
    picture.height = height;
    const std::size_t count = rgba_bytes(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    picture.rgba.assign(dots.get(), dots.get() + count);
    return picture;
}

}  // namespace lumo3d::tools::scene
