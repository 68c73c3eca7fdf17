/*
 * Runs the barcode reader on sample pictures and on raw grey pixels. It keeps two outcomes apart:
 * a picture that holds no code gives an empty list, while a file that cannot be used as a picture
 * gives no list and an error code. The refusal cases build their files in a temporary home.
 */
#include <gtest/gtest.h>

#include <string>

#include <zlib.h>

#include "ZVBuildPaths.h"
#include "platform/BarcodeReader.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"

using namespace platform;

namespace {

std::string scanPicture(const std::string& name) { return std::string(ZV_SOURCE_DIR) + "/samples/publication/images/" + name; }

}  // namespace

TEST(BarcodeReaderTest, ReadsTheCodesOfThePictures) {
    struct Case {
        const char* picture;
        BarcodeType type;
        std::string text;
    };
    const Case cases[] = {
        {"scan-link.png", BarcodeType::QRCode, "http://127.0.0.1:8090/"},
        {"scan-words.png", BarcodeType::QRCode, "plain words on a label"},
        {"scan-ean13.png", BarcodeType::EAN13, "4006381333931"},
    };
    for (const auto& c : cases) {
        std::optional<Error> error;
        auto codes = BarcodeReader::readPicture(scanPicture(c.picture), error);
        // The error is read only if the assertion fails, which is when `readPicture` has given no
        // list.
        ASSERT_TRUE(codes) << c.picture << ": " << error->localizedDescription();
        ASSERT_EQ(codes->size(), 1u) << c.picture;
        EXPECT_EQ((*codes)[0], (Barcode{c.type, c.text})) << c.picture;
    }
    std::optional<Error> error;
    auto card = BarcodeReader::readPicture(scanPicture("scan-vcard.png"), error);
    ASSERT_TRUE(card);
    ASSERT_EQ(card->size(), 1u);
    EXPECT_EQ(card->front().text.rfind("BEGIN:VCARD", 0), 0u);
    EXPECT_NE(card->front().text.find("END:VCARD"), std::string::npos);
}

TEST(BarcodeReaderTest, APictureWithoutACodeAnswersNoCodes) {
    std::optional<Error> error;
    auto codes = BarcodeReader::readPicture(std::string(ZV_RESOURCES_DIR) + "/close.png", error);
    ASSERT_TRUE(codes) << error->localizedDescription();
    EXPECT_TRUE(codes->empty());
    // An all-white square holds no code. The call after it passes 10 bytes where 64 × 64 = 4096
    // are needed, and must answer with an empty list and not read past the end.
    EXPECT_TRUE(BarcodeReader::readGrey(64, 64, std::vector<std::uint8_t>(64 * 64, 255)).empty());
    EXPECT_TRUE(BarcodeReader::readGrey(64, 64, std::vector<std::uint8_t>(10, 0)).empty());  // too few pixels
}

TEST(BarcodeReaderTest, RefusesWhatIsNoPictureOrTooLargeBeforeDecoding) {
    TemporaryHome home;
    const std::string text = home.path() + "/words.png";
    ASSERT_TRUE(writeFileAtomically(text, "BEGIN:VCARD this is no picture"));
    // A PNG announcing 100000 x 100000 pixels, with a few bytes behind its header.
    const auto chunk = [](const std::string& kindAndData) {
        std::string out;
        const auto bigEndian = [&out](uLong value) {
            // PNG numbers go highest byte first: 100000 is 0x000186A0 and is written as 00 01 86
            // A0.
            for (int shift : {24, 16, 8, 0}) out += static_cast<char>((value >> shift) & 0xff);
        };
        bigEndian(kindAndData.size() - 4);
        out += kindAndData;
        bigEndian(crc32(0, reinterpret_cast<const Bytef*>(kindAndData.data()), static_cast<uInt>(kindAndData.size())));
        return out;
    };
    // The explicit lengths are needed because the data holds zero bytes, at which a plain C string
    // would end. The header chunk has 4 + 13 = 17 bytes.
    const std::string huge = std::string("\x89PNG\r\n\x1a\n", 8) +
                             chunk(std::string("IHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x00\0\0\0", 17)) +
                             chunk(std::string("IDAT\x78\x9c\x63\0\0\0\x01\0\x01", 13));
    const std::string hugePath = home.path() + "/huge.png";
    ASSERT_TRUE(writeFileAtomically(hugePath, huge));
    struct Case {
        std::string path;
        int code;
    };
    // A directory gives the same code as a missing file, while a readable file with the wrong
    // content has a code of its own.
    for (const Case& c : {Case{text, BarcodeErrorNotAPicture}, Case{hugePath, BarcodeErrorTooLarge},
                          Case{home.path() + "/missing.png", BarcodeErrorUnreadable},
                          Case{home.path(), BarcodeErrorUnreadable}}) {
        std::optional<Error> error;
        EXPECT_FALSE(BarcodeReader::readPicture(c.path, error)) << c.path;
        ASSERT_TRUE(error) << c.path;
        EXPECT_EQ(error->code, c.code) << c.path << ": " << error->localizedDescription();
    }
}
