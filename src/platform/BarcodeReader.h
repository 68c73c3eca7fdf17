#pragma once
// Reading QR codes and retail barcodes (EAN-13, EAN-8, UPC-E) out of a picture, in place of a
// camera's live reading: the picture's pixels are turned grey and handed to zbar's image scanner,
// with only those four kinds enabled.
//
// A picture is checked before it is decoded: a file larger than kMaxFileBytes, or whose header
// announces more than the reader draws (Image::isDrawable), is refused; so is anything gdk-pixbuf cannot read as a
// picture. A picture that holds no code is no error: it answers an empty list.
//
// Any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace platform {

enum class BarcodeType { QRCode, EAN13, EAN8, UPCE };

struct Barcode {
    BarcodeType type;
    std::string text;
    bool operator==(const Barcode&) const = default;
};

inline constexpr const char* kBarcodeErrorDomain = "ZVBarcodeErrorDomain";
enum BarcodeErrorCode { BarcodeErrorUnreadable = 1, BarcodeErrorTooLarge = 2, BarcodeErrorNotAPicture = 3 };

class BarcodeReader {
public:
    static constexpr size_t kMaxFileBytes = 32 * 1024 * 1024;

    // The kinds that are read, in the order a camera's reader offers them.
    static const std::vector<BarcodeType>& recognisedTypes();
    // "QR", "EAN-13", "EAN-8", "UPC-E".
    static const char* typeName(BarcodeType type);

    // The codes of the picture file; nullopt and the error when it is refused.
    static std::optional<std::vector<Barcode>> readPicture(const std::string& path, std::optional<Error>& error);
    // The codes of grey pixels (one byte each, rows of `width` bytes).
    static std::vector<Barcode> readGrey(int width, int height, const std::vector<std::uint8_t>& grey);
};

}  // namespace platform
