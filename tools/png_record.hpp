#pragma once
// libpng's simplified interface keeps a picture's state in a png_image record that must be freed
// on every path: this owns one, ready for a read or a write.

#include <png.h>

#include <cstring>
#include <string>

namespace lumo3d::tools {

class PngRecord {
public:
    PngRecord() {
        std::memset(&m_image, 0, sizeof m_image);
        m_image.version = PNG_IMAGE_VERSION;
    }
    ~PngRecord() { png_image_free(&m_image); }
    PngRecord(const PngRecord&) = delete;
    PngRecord& operator=(const PngRecord&) = delete;

    png_image& get() { return m_image; }
    std::string message() const { return m_image.message; }

private:
    png_image m_image;
};

}  // namespace lumo3d::tools
