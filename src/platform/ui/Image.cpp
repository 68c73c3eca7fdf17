/*
 * Recognises PNG, GIF and JPEG data by its leading bytes and takes the pixel size from the header,
 * without decoding the picture. Bundle names resolve to a file, files are read into bytes, and
 * both end in withData, which refuses bytes whose header cannot be read. Ready-made pixels enter
 * through withPixels, which checks that the buffer covers the stated size. An image built here
 * therefore holds either encoded bytes or pixels, not both.
 */
#include "platform/ui/Image.h"

#include <cstdint>

#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

// Each byte passes through uint8_t because char may be signed: 0x89 would otherwise widen to
// 0xFFFFFF89 and spoil the sum. The caller checks that at + 3 lies inside the string.
uint32_t be32(const std::string& b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint32_t be16(const std::string& b, size_t at) { return (uint32_t(uint8_t(b[at])) << 8) | uint8_t(b[at + 1]); }
uint32_t le16(const std::string& b, size_t at) { return (uint32_t(uint8_t(b[at + 1])) << 8) | uint8_t(b[at]); }

std::optional<Size> jpegSize(const std::string& b) {
    // Walk the markers up to the first start-of-frame, which holds height and width.
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (uint8_t(b[i]) != 0xFF) return std::nullopt;
        const uint8_t marker = uint8_t(b[i + 1]);
        // Padding may repeat 0xFF before a marker; moving one byte makes the second 0xFF the new
        // candidate start.
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // These markers stand alone without a length field, so the two bytes after them must not
        // be read as one.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const uint32_t length = be16(b, i + 2);
        if (length < 2) return std::nullopt;
        // 0xC4, 0xC8 and 0xCC lie in the same range but do not start a frame, so they are skipped
        // by length.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // A precision byte follows the length, then height at i + 5 and width at i + 7, so
            // byte i + 8 must exist.
            if (i + 9 > b.size()) return std::nullopt;
            return Size{double(be16(b, i + 7)), double(be16(b, i + 5))};
        }
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next marker at 20.
        i += 2 + length;
    }
    return std::nullopt;
}

double scaleFromPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, "@2x") == 0) return 2.0;
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, "@3x") == 0) return 3.0;
    return 1.0;
}

}  // namespace

std::optional<Image::Header> Image::readHeader(const std::string& b) {
    static const std::string pngSignature("\x89PNG\r\n\x1a\n", 8);
    // 24 bytes cover the signature (8), the chunk length (4), "IHDR" (4), and width and height (4
    // each).
    if (b.size() >= 24 && b.compare(0, 8, pngSignature) == 0 && b.compare(12, 4, "IHDR") == 0) {
        return Header{{double(be32(b, 16)), double(be32(b, 20))}, "image/png"};
    }
    if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
        return Header{{double(le16(b, 6)), double(le16(b, 8))}, "image/gif"};
    }
    if (b.size() >= 4 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8) {
        if (auto s = jpegSize(b)) return Header{*s, "image/jpeg"};
    }
    return std::nullopt;
}

std::optional<Image> Image::withData(std::string bytes, double scale) {
    auto header = readHeader(bytes);
    if (!header || scale <= 0) return std::nullopt;
    Image image;
    image.pixelSize_ = header->pixelSize;
    image.mimeType_ = header->mimeType;
    image.scale_ = scale;
    image.data_ = std::move(bytes);
    return image;
}

std::optional<Image> Image::withPixels(Pixels pixels, double scale) {
    return withPixels(std::make_shared<const Pixels>(std::move(pixels)), scale);
}

std::optional<Image> Image::withPixels(std::shared_ptr<const Pixels> pixels, double scale) {
    // Written as !(scale > 0) so that NaN is refused too.
    if (!pixels || pixels->width <= 0 || pixels->height <= 0 || !(scale > 0)) return std::nullopt;
    if (pixels->stride < pixels->width * 4) return std::nullopt;
    if (pixels->bytes.size() < size_t(pixels->stride) * size_t(pixels->height)) return std::nullopt;
    Image image;
    image.pixelSize_ = {double(pixels->width), double(pixels->height)};
    image.scale_ = scale;
    image.mimeType_ = "image/x-raw";
    image.pixels_ = std::move(pixels);
    return image;
}

std::optional<Image> Image::withContentsOfFile(const std::string& path) {
    auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    auto image = withData(std::move(*bytes), scaleFromPath(path));
    if (image) image->path_ = path;
    return image;
}

std::optional<Image> Image::named(const std::string& name) {
    if (name.empty()) return std::nullopt;
    std::string base = name;
    std::string extension = "png";
    const size_t dot = name.find_last_of('.');
    // A leading dot or a dot in a folder is no extension: "a.b/Act3" stays whole and is looked up
    // as "png".
    if (dot != std::string::npos && dot > 0 && name.find('/', dot) == std::string::npos) {
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
    const bool retina = Application::shared().screenScale() >= 2;
    const bool alreadyScaled = base.size() >= 3 && (base.ends_with("@2x") || base.ends_with("@3x"));
    if (retina && !alreadyScaled) {
        // The suffix does double duty: it picks the file and then makes withContentsOfFile set
        // scale 2. Once this file is found its result is final, even when it cannot be read as an
        // image.
        if (auto path = Bundle::main().pathForResource(base + "@2x", extension)) return withContentsOfFile(*path);
    }
    if (auto path = Bundle::main().pathForResource(base, extension)) return withContentsOfFile(*path);
    return std::nullopt;
}

Image Image::resizableWithCapInsets(const EdgeInsets& insets) const {
    Image copy = *this;
    copy.capInsets_ = insets;
    return copy;
}

}  // namespace platform
