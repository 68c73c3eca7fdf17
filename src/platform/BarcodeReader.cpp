/*
 * Turns a picture file into a list of the codes found in it. readPicture checks the file step by
 * step, from its size on disk through the size in its header to the decoded pixels, and refuses it
 * with an error at the first check that fails. What passes goes through greyPixels to readGrey,
 * which runs a zbar scanner made for that one call. The zbar functions are reached through a table
 * that may be missing, so zbarTable() must have answered non-null before zbarCalls() is used.
 */
#include "platform/BarcodeReader.h"

#include <memory>
#include <sys/stat.h>

#include "platform/LazyPixbuf.h"
#include <zbar.h>

#include "platform/LazyLibrary.h"
#include "platform/DrawnPictureBounds.h"

// zbar's C header declares its C interface in a namespace of its own when read by C++.
using namespace zbar;

namespace platform {

namespace {

// The barcode library is opened at the first picture read, so that runs which scan nothing do
// not load it (nor what it brings: the X and video libraries).
#define ZV_ZBAR_CALLS(X) \
    X(zbar_image_create) \
    X(zbar_image_destroy) \
    X(zbar_image_first_symbol) \
    X(zbar_image_scanner_create) \
    X(zbar_image_scanner_destroy) \
    X(zbar_image_scanner_set_config) \
    X(zbar_image_set_data) \
    X(zbar_image_set_format) \
    X(zbar_image_set_size) \
    X(zbar_scan_image) \
    X(zbar_symbol_get_data) \
    X(zbar_symbol_get_data_length) \
    X(zbar_symbol_get_type) \
    X(zbar_symbol_next)
ZV_LAZY_TABLE(ZbarCalls, ZV_ZBAR_CALLS)

const ZbarCalls* zbarTable() { return lazyTable<ZbarCalls>(ZV_ZBAR_SONAME, "barcodes"); }
// The calls, once zbarTable() answered them.
const ZbarCalls& zbarCalls() { return *zbarTable(); }

Error readError(int code, const std::string& reason) {
    return Error(kBarcodeErrorDomain, code, {{"NSLocalizedDescription", reason}});
}

// The deleters for zbar objects go through zbarCalls(), which dereferences the table unchecked.
// That holds because readGrey creates such objects only after it has seen the table.
struct ScannerDeleter {
    void operator()(zbar_image_scanner_t* scanner) const { zbarCalls().zbar_image_scanner_destroy(scanner); }
};
struct ImageDeleter {
    void operator()(zbar_image_t* image) const { zbarCalls().zbar_image_destroy(image); }
};
struct PixbufDeleter {
    void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};

std::optional<BarcodeType> typeOfSymbol(zbar_symbol_type_t type) {
    switch (type) {
        case ZBAR_QRCODE: return BarcodeType::QRCode;
        case ZBAR_EAN13: return BarcodeType::EAN13;
        case ZBAR_EAN8: return BarcodeType::EAN8;
        case ZBAR_UPCE: return BarcodeType::UPCE;
        // zbar can report kinds with no BarcodeType; nullopt makes readGrey pass over the symbol.
        default: return std::nullopt;
    }
}

zbar_symbol_type_t symbolOfType(BarcodeType type) {
    switch (type) {
        case BarcodeType::QRCode: return ZBAR_QRCODE;
        case BarcodeType::EAN13: return ZBAR_EAN13;
        case BarcodeType::EAN8: return ZBAR_EAN8;
        case BarcodeType::UPCE: return ZBAR_UPCE;
    }
    // Reached only by a value outside the enum, as the switch covers its four members.
    return ZBAR_NONE;
}

// Grey levels of the picture, transparent parts taken as white paper.
std::vector<std::uint8_t> greyPixels(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    // Rows may be padded, so the stride can exceed width times channels; the grey copy is packed,
    // with exactly width bytes a row.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<std::uint8_t> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const guint8* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x) {
            const guint8* p = row + static_cast<size_t>(x) * static_cast<size_t>(channels);
            // The weights add up to 1000, so white stays 255 and the result fits a byte. Pure red
            // gives 299 * 255 / 1000 = 76.
            unsigned luma = (299u * p[0] + 587u * p[1] + 114u * p[2]) / 1000u;
            // Blends with white by the alpha: a black pixel with alpha 128 becomes 255 * 127 / 255
            // = 127, and a fully transparent one 255. Without this, the hidden colour of
            // transparent pixels would show up in the scan.
            if (alpha) luma = (luma * p[3] + 255u * (255u - p[3])) / 255u;
            grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<std::uint8_t>(luma);
        }
    }
    return grey;
}

}  // namespace

const std::vector<BarcodeType>& BarcodeReader::recognisedTypes() {
    static const std::vector<BarcodeType> types = {BarcodeType::EAN13, BarcodeType::EAN8, BarcodeType::UPCE,
                                                   BarcodeType::QRCode};
    return types;
}

const char* BarcodeReader::typeName(BarcodeType type) {
    switch (type) {
        case BarcodeType::QRCode: return "QR";
        case BarcodeType::EAN13: return "EAN-13";
        case BarcodeType::EAN8: return "EAN-8";
        case BarcodeType::UPCE: return "UPC-E";
    }
    return "";
}

std::vector<Barcode> BarcodeReader::readGrey(int width, int height, const std::vector<std::uint8_t>& grey) {
    std::vector<Barcode> codes;
    // The signs are tested first because a negative size cast to size_t would turn huge. Bytes
    // beyond width * height are ignored.
    if (width <= 0 || height <= 0 || grey.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return codes;
    if (!zbarTable()) return codes;
    std::unique_ptr<zbar_image_scanner_t, ScannerDeleter> scanner(zbarCalls().zbar_image_scanner_create());
    // Every kind off, then the four on.
    zbarCalls().zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    // Goes through recognisedTypes(), so a kind added there is enabled here too; it also needs its
    // case in symbolOfType and typeOfSymbol.
    for (BarcodeType type : recognisedTypes())
        zbarCalls().zbar_image_scanner_set_config(scanner.get(), symbolOfType(type), ZBAR_CFG_ENABLE, 1);
    // Declared after the scanner and therefore destroyed before it.
    std::unique_ptr<zbar_image_t, ImageDeleter> image(zbarCalls().zbar_image_create());
    // Y800 is one grey byte per pixel, the layout of the `grey` vector.
    zbarCalls().zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbarCalls().zbar_image_set_size(image.get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    // The scanner only reads the pixels; they stay ours.
    zbarCalls().zbar_image_set_data(image.get(), grey.data(), static_cast<unsigned long>(width) * static_cast<unsigned long>(height),
                        nullptr);
    // Zero means no code was found and a negative number a failed scan; both answer the empty
    // list.
    if (zbarCalls().zbar_scan_image(scanner.get(), image.get()) <= 0) return codes;
    for (const zbar_symbol_t* symbol = zbarCalls().zbar_image_first_symbol(image.get()); symbol;
         symbol = zbarCalls().zbar_symbol_next(symbol)) {
        const auto type = typeOfSymbol(zbarCalls().zbar_symbol_get_type(symbol));
        if (!type) continue;
        // Copied with its length, since a QR code's data may hold NUL bytes and the symbol goes
        // away with the image.
        codes.push_back({*type, std::string(zbarCalls().zbar_symbol_get_data(symbol), zbarCalls().zbar_symbol_get_data_length(symbol))});
    }
    return codes;
}

std::optional<std::vector<Barcode>> BarcodeReader::readPicture(const std::string& path, std::optional<Error>& error) {
    // Asked here as well as in readGrey, where a missing library looks the same as a picture
    // without codes.
    if (!zbarTable()) {
        error = readError(BarcodeErrorUnreadable, "barcodes cannot be read: the barcode library is missing");
        return std::nullopt;
    }
    struct stat info {};
    // stat follows links, so a link to a regular file passes, while folders, pipes and devices are
    // refused before anything opens them.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = readError(BarcodeErrorUnreadable, "the picture cannot be read");
        return std::nullopt;
    }
    if (static_cast<size_t>(info.st_size) > kMaxFileBytes) {
        error = readError(BarcodeErrorTooLarge, "the picture file is too large");
        return std::nullopt;
    }
    // The size the header announces, before any pixel is decoded.
    int width = 0;
    int height = 0;
    if (!gdk_pixbuf_get_file_info(path.c_str(), &width, &height) || width <= 0 || height <= 0) {
        error = readError(BarcodeErrorNotAPicture, "the file is not a picture");
        return std::nullopt;
    }
    // Stops a small file that announces huge dimensions before memory is spent on its pixels.
    if (!isDrawablePixelSize(width, height)) {
        error = readError(BarcodeErrorTooLarge, "the picture is larger than the reader draws (" + std::to_string(width) + "x" +
                                                    std::to_string(height) + ")");
        return std::nullopt;
    }
    GError* gerror = nullptr;
    std::unique_ptr<GdkPixbuf, PixbufDeleter> pixbuf(gdk_pixbuf_new_from_file(path.c_str(), &gerror));
    if (!pixbuf) {
        if (gerror) g_error_free(gerror);
        error = readError(BarcodeErrorNotAPicture, "the file is not a picture");
        return std::nullopt;
    }
    // A file may decode to another size than its header said.
    const int decodedWidth = gdk_pixbuf_get_width(pixbuf.get());
    const int decodedHeight = gdk_pixbuf_get_height(pixbuf.get());
    // greyPixels reads three bytes of each pixel, so fewer channels would make it read into the
    // neighbouring pixel and, at the end, past the buffer.
    if (!isDrawablePixelSize(decodedWidth, decodedHeight) || gdk_pixbuf_get_n_channels(pixbuf.get()) < 3) {
        error = readError(BarcodeErrorNotAPicture, "the picture cannot be read");
        return std::nullopt;
    }
    return readGrey(decodedWidth, decodedHeight, greyPixels(pixbuf.get()));
}

}  // namespace platform
