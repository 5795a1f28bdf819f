// Texture pictures: PNG, JPEG, TGA and BMP decoded to the same dots; a picture's declared size
// refused before any of it is decoded when it would pass the limit; damaged files, other kinds,
// devices and folders refused with one line naming the file.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/tools/scene/scene_pictures.hpp"
#include "tools/scene/texture_image.hpp"

namespace lumo3d::tools::scene {
namespace {

// Feeds texture pictures to the decoder and checks either the dots it returns or the text of the
// SceneError it throws. Refusals are mostly tested in memory: a good checker file is cut short or
// has the size in its header overwritten, and the bytes go to decode_texture_picture with a file
// name. Whole files go through read_texture_picture instead, which is also where devices, folders
// and absent files are met. The tests share only the checker files, which they read and leave
// unchanged.
std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A decode that succeeds gives "", which fails a comparison with any expected text, so a refusal
// that does not happen is noticed. Exceptions of other types pass through and fail the test.
std::string message_of(std::string_view bytes, const std::string& name) {
    try {
        decode_texture_picture(bytes, name);
        return "";
    } catch (const SceneError& error) {
        return error.what();
    }
}

// A PNG of the given size that holds its header and nothing else.
std::string png_header(std::uint32_t width, std::uint32_t height) {
    // PNG numbers are big-endian: 4097 (0x1001) becomes the bytes 00 00 10 01.
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // A chunk's length counts its data alone, while its CRC covers type and data. Both must be
    // right, or the file would be refused as damaged and not for its size.
    const auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
    };
    // The lengths are spelled out because the literals for IHDR and IDAT contain zero bytes, at
    // which a plain conversion to std::string would stop.
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x06\0\0\0", 5)) +
           chunk("IDAT", std::string("\x78\x9c\x03\0\0\0\0\x01", 8)) + chunk("IEND", "");
}

// In the baseline frame header the marker is followed by two length bytes and one precision byte,
// so the height starts at offset 5 and the width at 7, high byte first: 30000 (0x7530) is written
// as 75 30.
std::string with_jpeg_size(std::string jpeg, std::uint16_t width, std::uint16_t height) {
    const std::size_t sof = jpeg.find("\xff\xc0");
    // EXPECT and not ASSERT, since ASSERT needs a function returning void.
    EXPECT_NE(sof, std::string::npos);
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width);
    return jpeg;
}

// Width and height are little-endian 32-bit fields at offsets 18 and 22, so byte i holds bits 8i
// and up. A negative height is the BMP way to say that rows run from the top down: -30000 is
// stored as D0 8A FF FF.
std::string with_bmp_size(std::string bmp, std::int32_t width, std::int32_t height) {
    for (int i = 0; i < 4; ++i) {
        bmp[static_cast<std::size_t>(18 + i)] = static_cast<char>(width >> (8 * i));
        bmp[static_cast<std::size_t>(22 + i)] = static_cast<char>(height >> (8 * i));
    }
    return bmp;
}

TEST(TextureImage, DecodesEveryKindToTheSameDots) {
    const DotPicture png = read_texture_picture(scene_data / "checker.png");
    ASSERT_EQ(png.width, 32);
    ASSERT_EQ(png.height, 32);
    for (const char* name : {"checker.bmp", "checker.tga", "checker.jpg"}) {
        const DotPicture other = read_texture_picture(scene_data / name);
        // The sizes are asserted, not just expected, because the loop below indexes this picture
        // by the PNG's length.
        ASSERT_EQ(other.width, png.width) << name;
        ASSERT_EQ(other.height, png.height) << name;
        ASSERT_EQ(other.rgba.size(), png.rgba.size()) << name;
        const bool lossy = std::string(name).ends_with(".jpg");
        int largest = 0;
        for (std::size_t i = 0; i < png.rgba.size(); ++i) {
            // Every fourth byte is the alpha, left out here because two of the formats do not
            // carry it.
            if (i % 4 != 3) {
                largest = std::max(largest, std::abs(other.rgba[i] - png.rgba[i]));
            }
        }
        // JPEG may be off by up to 8 in a channel, as it does not keep exact values; the others
        // must match exactly.
        EXPECT_LE(largest, lossy ? 8 : 0) << name;
    }
    // TGA keeps the see-through dots; BMP and JPEG have none.
    EXPECT_EQ(read_texture_picture(scene_data / "checker.tga").rgba, png.rgba);
}

TEST(TextureImage, RefusesAPictureTooLargeBeforeDecodingIt) {
    const std::string jpeg = file_bytes(scene_data / "checker.jpg");
    const std::string bmp = file_bytes(scene_data / "checker.bmp");
    struct Case {
        std::string bytes;
        const char* name;
        const char* message;
    };
    // The sizes sit at telling points. 30000 x 30000 at 4 bytes a pixel is 3433.2 MB, reported
    // rounded up as 3434. 32768 x 32768 takes 2^32 bytes, which a 32-bit count would wrap to 0.
    // 4097 x 4096 is one column past the limit. The BMP's negative height must be reported as
    // positive.
    const Case cases[] = {
        {png_header(30000, 30000), "t.png",
         "t.png: the texture is not a readable PNG file: it is 30000 x 30000 pixels, which would take 3434 MB decoded; "
         "a texture is loaded within 256 MB, so its picture has at most 16777216 pixels (4096 x 4096): scale it down "
         "first"},
        {png_header(32768, 32768), "t.png", "it is 32768 x 32768 pixels, which would take 4096 MB"},
        {png_header(4097, 4096), "t.png", "it is 4097 x 4096 pixels, which would take 65 MB"},
        {with_jpeg_size(jpeg, 30000, 30000), "t.jpg", "t.jpg: the texture is not a readable JPEG file: it is 30000 x"},
        {with_bmp_size(bmp, 30000, -30000), "t.bmp",
         "t.bmp: the texture is not a readable BMP file: it is 30000 x 30000"},
    };
    for (const Case& c : cases) {
        // The text is searched for anywhere, since some cases give only the middle of the message.
        EXPECT_NE(message_of(c.bytes, c.name).find(c.message), std::string::npos) << message_of(c.bytes, c.name);
    }
    // Within the limit the same header is decoded (and found short of data).
    EXPECT_NE(
        message_of(png_header(4096, 4096), "t.png").find("t.png: the texture is not a readable PNG file: libpng: "),
        std::string::npos);
}

TEST(TextureImage, RefusesDamagedFilesAndOtherKindsInOneLine) {
    const std::string png = file_bytes(scene_data / "checker.png");
    const std::string jpeg = file_bytes(scene_data / "checker.jpg");
    const std::string tga = file_bytes(scene_data / "checker.tga");
    struct Case {
        std::string bytes;
        const char* name;
        const char* message;
    };
    // The empty input is refused as no known kind although its name ends in .png. The BMP case
    // puts a terminal escape sequence after its two signature letters, for the last check in the
    // loop.
    const Case cases[] = {
        {png.substr(0, png.size() - 30), "t.png", "t.png: the texture is not a readable PNG file: libpng: "},
        {jpeg.substr(0, jpeg.size() / 2), "t.jpg", "t.jpg: the texture is not a readable JPEG file: libjpeg-turbo: "},
        {tga.substr(0, 10), "t.tga", "t.tga: the texture is not a readable TGA file: stb_image: "},
        {"BM\x1b[31m", "t.bmp", "t.bmp: the texture is not a readable BMP file: stb_image: "},
        {"GIF89a", "t.gif", "t.gif: the texture is not a PNG, JPEG, TGA or BMP file"},
        {"", "t.png", "t.png: the texture is not a PNG, JPEG, TGA or BMP file"},
    };
    for (const Case& c : cases) {
        const std::string message = message_of(c.bytes, c.name);
        EXPECT_TRUE(message.starts_with(c.message)) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        // An escape character copied from the file into the message could change the terminal that
        // shows it.
        EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
    }
}

TEST(TextureImage, ReadsOnlyRegularFiles) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("lumo3d_texture_" + std::to_string(getpid()));
    // Makes the outer folder too, which the link below needs.
    std::filesystem::create_directories(folder / "folder.png");
    // /dev/zero never ends, so reading the link like a file would never finish. The kind must be
    // checked first, and on the link's target, as the message names a character device.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.png");
    const auto message = [](const std::filesystem::path& file) {
        try {
            read_texture_picture(file);
            return std::string();
        } catch (const SceneError& error) {
            return std::string(error.what());
        }
    };
    EXPECT_EQ(message(folder / "zero.png"),
              (folder / "zero.png").string() + ": cannot read the texture: it is a character device, not a file");
    EXPECT_EQ(message(folder / "folder.png"),
              (folder / "folder.png").string() + ": cannot read the texture: it is a folder");
    EXPECT_EQ(message(folder / "none.png"),
              (folder / "none.png").string() + ": cannot read the texture: No such file or directory");
    // Removes the link itself, not the device it points to. The checks above are EXPECTs, so this
    // runs even when one fails.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace lumo3d::tools::scene
