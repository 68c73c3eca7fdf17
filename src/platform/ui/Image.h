#pragma once
// An image as the view tree holds it: where it comes from (a file or bytes), its size in points
// and its scale. Headless nothing is decoded; the size is read from the PNG, JPEG or GIF header
// so that layouts that depend on an image's size work.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DrawnPictureBounds.h"
#include "platform/ui/Geometry.h"

namespace platform {

class Image {
public:
    Image() = default;

    // The file's image; nullopt when the file cannot be read or is no PNG, JPEG or GIF. A name
    // ending in "@2x" or "@3x" (before the extension) gives scale 2 or 3.
    static std::optional<Image> withContentsOfFile(const std::string& path);
    // An image of the app bundle by name, as screens ask for them ("sync.png", "Act3"): ".png"
    // when the name has no extension; on a screen of scale 2 or more the "@2x" file is taken
    // when there is one. nullopt when the bundle has no such image.
    static std::optional<Image> named(const std::string& name);
    // Bytes of a PNG, JPEG or GIF; nullopt when they are none of those.
    static std::optional<Image> withData(std::string bytes, double scale = 1.0);

    // Decoded pixels: rows of 32-bit words in native byte order, 0xAARRGGBB with the colour
    // premultiplied by alpha (0xff: opaque); the layout of cairo's ARGB32 and RGB24 and of GDK's
    // B8G8R8A8 premultiplied on little-endian machines.
    struct Pixels {
        int width = 0;
        int height = 0;
        int stride = 0;  // bytes per row, at least width * 4
        std::vector<std::uint8_t> bytes;
    };
    // An image that is already pixels (a rendered page). nullopt for an empty size, a short stride
    // or too few bytes.
    static std::optional<Image> withPixels(Pixels pixels, double scale = 1.0);
    // The same for pixels already held (by a maker that takes their bytes back when the last copy
    // of the image lets them go); nullopt for null too.
    static std::optional<Image> withPixels(std::shared_ptr<const Pixels> pixels, double scale = 1.0);
    // The pixels of a pixel image; null for an image of encoded bytes.
    const std::shared_ptr<const Pixels>& pixels() const { return pixels_; }

    // Size in points (pixels divided by the scale).
    Size size() const { return {pixelSize_.width / scale_, pixelSize_.height / scale_}; }
    Size pixelSize() const { return pixelSize_; }
    double scale() const { return scale_; }
    // The file it was read from ("" for bytes).
    const std::string& path() const { return path_; }
    // The encoded bytes (read from the file, or as given).
    const std::string& data() const { return data_; }
    // "image/png", "image/jpeg" or "image/gif"; "image/x-raw" for a pixel image.
    const std::string& mimeType() const { return mimeType_; }

    // The same image, stretchable except for the given caps.
    Image resizableWithCapInsets(const EdgeInsets& insets) const;
    const std::optional<EdgeInsets>& capInsets() const { return capInsets_; }

    bool operator==(const Image& other) const {
        return path_ == other.path_ && data_ == other.data_ && pixels_ == other.pixels_ && scale_ == other.scale_ &&
               capInsets_ == other.capInsets_;
    }

    // Pixel size and MIME type read from the first bytes; nullopt for other formats.
    struct Header {
        Size pixelSize;
        std::string mimeType;
    };
    static std::optional<Header> readHeader(const std::string& bytes);

    // The largest picture the reader draws (see DrawnPictureBounds.h).
    static constexpr double kLargestDrawnSide = platform::kLargestDrawnSide;
    static constexpr double kMostDrawnPixels = platform::kMostDrawnPixels;
    static bool isDrawable(const Size& pixelSize) { return isDrawablePixelSize(pixelSize.width, pixelSize.height); }

private:
    Size pixelSize_;
    double scale_ = 1.0;
    std::string path_;
    std::string data_;
    std::string mimeType_;
    std::optional<EdgeInsets> capInsets_;
    std::shared_ptr<const Pixels> pixels_;  // shared: copies of a rendered tile do not copy its pixels
};

// The file name extension for a picture of that type: "jpg", "gif", or "png" for anything else.
inline std::string fileExtensionForPicture(const std::string& mimeType) {
    if (mimeType == "image/jpeg") return "jpg";
    if (mimeType == "image/gif") return "gif";
    return "png";
}

}  // namespace platform
