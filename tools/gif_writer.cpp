#include "tools/gif_writer.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

namespace lumo3d::tools {

struct GifWriter::File {
    GifFileType* gif = nullptr;
    std::string path;  // for messages
    ~File() {
        if (gif != nullptr) {
            int error = 0;
            EGifCloseFile(gif, &error);
        }
    }
    [[noreturn]] void fail(int code) const {
        throw std::runtime_error("cannot write " + path + ": " + GifErrorString(code));
    }
    void check(int result) const {
        if (result == GIF_ERROR) {
            fail(gif->Error);
        }
    }
};

namespace {

int append_to_memory(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* memory = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    memory->insert(memory->end(), bytes, bytes + count);
    return count;
}

}  // namespace

GifWriter::GifWriter(std::uint32_t width, std::uint32_t height, std::vector<pc98::Rgb> colours,
                     double frames_per_second)
    : m_file(std::make_unique<File>()),
      m_width(width),
      m_height(height),
      m_colours(std::move(colours)),
      m_fps(frames_per_second) {
    if (m_colours.empty() || m_colours.size() > 256) {
        throw std::runtime_error("a GIF holds 1 to 256 colours");
    }
}

GifWriter::GifWriter(const std::string& path, std::uint32_t width, std::uint32_t height, std::vector<pc98::Rgb> colours,
                     double frames_per_second)
    : GifWriter(width, height, std::move(colours), frames_per_second) {
    m_file->path = path;
    int error = 0;
    m_file->gif = EGifOpenFileName(path.c_str(), false, &error);
    if (m_file->gif == nullptr) {
        m_file->fail(error);
    }
    start();
}

GifWriter::GifWriter(std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t height,
                     std::vector<pc98::Rgb> colours, double frames_per_second)
    : GifWriter(width, height, std::move(colours), frames_per_second) {
    m_file->path = "a GIF in memory";
    int error = 0;
    m_file->gif = EGifOpen(&bytes, append_to_memory, &error);
    if (m_file->gif == nullptr) {
        m_file->fail(error);
    }
    start();
}

// The screen, its colour table and the loop.
void GifWriter::start() {
    int size = 2;
    while (size < static_cast<int>(m_colours.size())) {
        size *= 2;
    }
    std::vector<GifColorType> map(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < m_colours.size(); ++i) {
        map[i] = GifColorType{m_colours[i].red, m_colours[i].green, m_colours[i].blue};
    }
    ColorMapObject* colour_map = GifMakeMapObject(size, map.data());
    EGifSetGifVersion(m_file->gif, true);
    const int put =
        EGifPutScreenDesc(m_file->gif, static_cast<int>(m_width), static_cast<int>(m_height), 8, 0, colour_map);
    GifFreeMapObject(colour_map);
    m_file->check(put);
    // Looping for ever: the application extension "NETSCAPE2.0" with a repeat count of 0.
    m_file->check(EGifPutExtensionLeader(m_file->gif, APPLICATION_EXT_FUNC_CODE));
    m_file->check(EGifPutExtensionBlock(m_file->gif, 11, "NETSCAPE2.0"));
    const unsigned char loop[3] = {1, 0, 0};
    m_file->check(EGifPutExtensionBlock(m_file->gif, 3, loop));
    m_file->check(EGifPutExtensionTrailer(m_file->gif));
}

GifWriter::~GifWriter() = default;

namespace {

std::uint32_t key_of(const pc98::Rgb& c) {
    return (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
}

GifPixelType nearest(const std::vector<pc98::Rgb>& colours, const pc98::Rgb& c) {
    long distance = std::numeric_limits<long>::max();
    GifPixelType value = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const long dr = long{c.red} - colours[i].red, dg = long{c.green} - colours[i].green,
                   db = long{c.blue} - colours[i].blue;
        if (dr * dr + dg * dg + db * db < distance) {
            distance = dr * dr + dg * dg + db * db;
            value = static_cast<GifPixelType>(i);
        }
    }
    return value;
}

}  // namespace

void GifWriter::add_frame(const pc98::RgbImage& picture) {
    if (m_fps <= 0) {
        throw std::logic_error("a GIF without a frame rate takes each frame's delay");
    }
    const auto hundredths = [this](long frame) { return std::lround(100.0 * static_cast<double>(frame) / m_fps); };
    add_frame(picture, static_cast<int>(hundredths(m_frames + 1) - hundredths(m_frames)));
}

void GifWriter::add_frame(const pc98::RgbImage& picture, int hundredths) {
    if (picture.width != m_width || picture.height != m_height) {
        throw std::runtime_error("a GIF's frames must all have its size");
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    control.DelayTime = hundredths;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    m_file->check(EGifPutExtension(m_file->gif, GRAPHICS_EXT_FUNC_CODE, 4, extension));
    std::vector<pc98::Rgb> pixels(static_cast<std::size_t>(m_width) * m_height);
    for (std::uint32_t y = 0; y < m_height; ++y) {
        for (std::uint32_t x = 0; x < m_width; ++x) {
            pixels[static_cast<std::size_t>(y) * m_width + x] = picture.at(x, y);
        }
    }
    // After the first frame, only the rectangle that changed is written; the rest stays.
    std::uint32_t left = 0, top = 0, right = m_width - 1, bottom = m_height - 1;
    if (!m_previous.empty()) {
        left = m_width;
        top = m_height;
        right = 0;
        bottom = 0;
        for (std::uint32_t y = 0; y < m_height; ++y) {
            for (std::uint32_t x = 0; x < m_width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * m_width + x;
                if (!(pixels[i] == m_previous[i])) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (left > right) {
            left = right = top = bottom = 0;  // nothing changed: one pixel, the same again
        }
    }
    // The file's colours where they serve, else a table of the rectangle's own colours.
    std::map<std::uint32_t, GifPixelType> index;
    for (std::size_t i = 0; i < m_colours.size(); ++i) {
        index.emplace(key_of(m_colours[i]), static_cast<GifPixelType>(i));
    }
    std::vector<pc98::Rgb> own;
    std::map<std::uint32_t, GifPixelType> own_index;
    bool all_known = true;
    for (std::uint32_t y = top; y <= bottom; ++y) {
        for (std::uint32_t x = left; x <= right; ++x) {
            const pc98::Rgb& c = pixels[static_cast<std::size_t>(y) * m_width + x];
            all_known = all_known && index.contains(key_of(c));
            if (own.size() <= 256 && own_index.emplace(key_of(c), static_cast<GifPixelType>(own.size())).second) {
                own.push_back(c);
            }
        }
    }
    const bool own_table = !all_known && own.size() <= 256;
    ColorMapObject* local = nullptr;
    if (own_table) {
        int size = 2;
        while (size < static_cast<int>(own.size())) {
            size *= 2;
        }
        std::vector<GifColorType> map(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
        for (std::size_t i = 0; i < own.size(); ++i) {
            map[i] = GifColorType{own[i].red, own[i].green, own[i].blue};
        }
        local = GifMakeMapObject(size, map.data());
    }
    const int put =
        EGifPutImageDesc(m_file->gif, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left + 1),
                         static_cast<int>(bottom - top + 1), false, local);
    if (local != nullptr) {
        GifFreeMapObject(local);
    }
    m_file->check(put);
    std::vector<GifPixelType> line(right - left + 1);
    for (std::uint32_t y = top; y <= bottom; ++y) {
        for (std::uint32_t x = left; x <= right; ++x) {
            const pc98::Rgb& c = pixels[static_cast<std::size_t>(y) * m_width + x];
            if (own_table) {
                line[x - left] = own_index.at(key_of(c));
            } else {
                const auto found = index.find(key_of(c));
                line[x - left] = found != index.end() ? found->second : nearest(m_colours, c);
            }
        }
        m_file->check(EGifPutLine(m_file->gif, line.data(), static_cast<int>(line.size())));
    }
    // giflib keeps a copy of a frame's own colour table until the next frame's, and forgets it
    // unfreed when that frame has none: it is let go here, once the frame's lines are written.
    if (m_file->gif->Image.ColorMap != nullptr) {
        GifFreeMapObject(m_file->gif->Image.ColorMap);
        m_file->gif->Image.ColorMap = nullptr;
    }
    m_previous = std::move(pixels);
    ++m_frames;
}

void GifWriter::close() {
    int error = 0;
    GifFileType* gif = m_file->gif;
    m_file->gif = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) {
        m_file->fail(error);
    }
}

}  // namespace lumo3d::tools
