// What a downloaded body must be to take a document's place: a table of bodies under the names
// they would be stored as, and the bound that stops an endless or inflating body on its way in.

#include <gtest/gtest.h>

#include <stdexcept>

#include "documents/ZLDocumentBody.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"

namespace {

// The PDF that the rows below cut and pad. It has 47 bytes, so the row that keeps half takes the
// first 23: the "%PDF-" start is still there, the "%%EOF" is gone, and the body must be refused
// for its end alone.
const std::string kBodyPdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\nstartxref\n9\n%%EOF\n";
// The length is given because the bytes hold zeros: built from the bare literal, the string would
// stop at the first zero, after four bytes.
const std::string kJpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
const std::string kZip("PK\x03\x04\x14\x00\x00\x00", 8);

// Each row goes through both entry points, one reading a file and one reading memory, and both
// must give the same text.
TEST(DocumentBodyTest, ABodyIsKeptOnlyWhenItIsWhatItsNameSays) {
    platform::TemporaryHome home;
    const struct {
        const char* what;
        std::string name;
        std::string body;
        // The content type as the server would announce it. It may be empty, as in the last two
        // rows, and then the name and the bytes have to decide.
        std::string type;
        bool kept;
    } cases[] = {
        {"a PDF", "report.pdf", kBodyPdf, "application/pdf", true},
        {"a PDF sent as plain bytes", "report.pdf", kBodyPdf, "application/octet-stream", true},
        {"nothing", "report.pdf", "", "application/pdf", false},
        {"a PDF cut short (no end-of-file marker)", "report.pdf", kBodyPdf.substr(0, kBodyPdf.size() / 2), "application/pdf", false},
        // Bytes after the end mark, also more than the last kilobyte holds, leave the PDF whole.
        {"a PDF with padding after its end mark", "report.pdf", kBodyPdf + std::string(3 * 1024 * 1024 + 7, '\0'),
         "application/pdf", true},
        {"a PDF cut short after a megabyte", "report.pdf", "%PDF-1.4\n" + std::string(2 * 1024 * 1024, 'x'),
         "application/pdf", false},
        {"a page as a PDF", "report.pdf", "<html><body>Sign in</body></html>", "application/pdf", false},
        {"a page with its type", "notes.txt", "Sign in", "text/html", false},
        {"a page under a JSON type", "data.json", " <!DOCTYPE html><p>404</p>", "application/json", false},
        {"JSON", "data.json", "{\"items\":[1,2]}", "application/json", true},
        {"JSON cut short", "data.json", "{\"items\":[1,", "application/json", false},
        {"a picture", "map.jpg", kJpeg, "image/jpeg", true},
        {"JSON as a picture", "map.jpg", "{\"photo\":\"gone\"}", "image/jpeg", false},
        {"an archive", "issue.epub", kZip, "application/epub+zip", true},
        {"text as an archive", "issue.epub", "not a zip", "application/epub+zip", false},
        {"text", "notes.txt", "High tide at 6.", "text/plain", true},
        {"zeros as text", "notes.txt", std::string(512, '\0'), "text/plain", false},
        {"a video", "clip.mp4", std::string("\0\0\0\x18" "ftypmp42", 12), "video/mp4", true},
        {"a page as a video", "clip.mp4", "<html></html>", "video/mp4", false},
        {"a page that was asked for", "page.html", "<html><body>Hi</body></html>", "text/html", true},
        {"a kind without a signature", "notes.pages2", "anything at all", "", true},
        {"a page for a kind without a signature", "notes.pages2", "<HTML><body>x</body>", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body = home.path() + "/body.part";
        ASSERT_TRUE(platform::writeFileAtomically(body, c.body));
        // An empty answer means the body may be kept, otherwise it is the reason. The bytes lie in
        // "body.part", so what kind of document is expected can come only from the second path,
        // whose ending is that of c.name, and from the type.
        const std::string refusal = ZLDocumentBody::refusalOf(body, home.path() + "/stored_" + c.name, c.type);
        EXPECT_EQ(refusal.empty(), c.kept) << refusal;
        // The same body in memory gets the same judgement.
        EXPECT_EQ(ZLDocumentBody::refusalOfBody(c.body, home.path() + "/stored_" + c.name, c.type), refusal);
    }
}

// The bound works by throwing out of the progress callback. The rows pair sizes on both sides of a
// limit: a picture passes at 60 MiB and stops at 65. A PDF that announced 1 MiB stops at 51 MiB,
// while the row without an announced length goes to 1025. The last row receives 921600 bytes
// against 100 announced, over nine thousand times as much, and passes, so the ratio alone does not
// decide.
TEST(DocumentBodyTest, ABodyStopsOnItsWayInPastItsKindOrFarPastItsAnnouncedLength) {
    const long long mebibyte = 1024 * 1024;
    const struct {
        const char* what;
        std::string name;
        long long received;
        long long announced;  // -1: none
        bool stopped;
    } cases[] = {
        {"a picture within its bound", "map.jpg", 60 * mebibyte, -1, false},
        {"an endless picture", "map.jpg", 65 * mebibyte, -1, true},
        {"an endless PDF", "report.pdf", 1025 * mebibyte, -1, true},
        {"a text past its bound", "notes.txt", 65 * mebibyte, -1, true},
        {"a compressed text inflating within reason", "notes.txt", 9 * mebibyte, mebibyte, false},
        {"a compressed body inflating without end", "report.pdf", 51 * mebibyte, mebibyte, true},
        {"a tiny announced length still allows a little", "notes.txt", 900 * 1024, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No row reports -1, so finding it unchanged afterwards proves that the wrapped callback
        // did not run.
        long long seen = -1;
        // The caller's callback is wrapped: below the bound it gets the received count unchanged,
        // and past it the exception comes before the call.
        const auto progress = ZLDocumentBody::boundedProgress(c.name, [&seen](long long received, long long) { seen = received; });
        if (c.stopped) {
            EXPECT_THROW(progress(c.received, c.announced), std::runtime_error);
            EXPECT_EQ(seen, -1) << "the caller's progress is not told of a stopped body";
        } else {
            EXPECT_NO_THROW(progress(c.received, c.announced));
            EXPECT_EQ(seen, c.received);
        }
    }
}

}  // namespace
