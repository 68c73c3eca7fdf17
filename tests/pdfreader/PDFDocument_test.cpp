/*
 * Exercises opening, drawing, links, outline and handle sharing of PDF documents on small files
 * generated into a temporary home folder. Each test writes its fixture, opens it through
 * CGPDFDocumentCreateUsingUrl and then questions the handle it gets. Page numbers start at 1, and
 * positions are measured from the top left of the page as shown. Since opens of one unchanged file
 * share a handle, the later tests depend on when handles are held, let go or replaced by a changed
 * file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "pdfreader/PDFDocument.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "support/PDFFixtures.h"

namespace fs = std::filesystem;
using platform::Rect;

namespace {

// Every test gets its own temporary home, so fixed names such as "two.pdf" do not clash between
// tests.
class PDFDocumentTest : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return home.path() + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before its path is returned. Binary mode keeps them unchanged, and an existing file is
        // overwritten.
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }
    // Many tests lean on these numbers: page 1 has the fixture's default size of 612 × 792, one
    // box and three links, and page 2 has its own size and a named destination but no links.
    std::string twoPages() const {
        const std::string path = file("two.pdf");
        zvtest::FixturePage first;
        first.blackBoxes = {Rect(100, 100, 50, 50)};
        // Each link uses one kind of target and leaves the others at 0 or empty: an address, a
        // page number, or the name that the second page carries.
        first.links = {{Rect(10, 10, 100, 20), "https://example.org/a", 0, ""},
                       {Rect(10, 40, 100, 20), "", 2, ""},
                       {Rect(10, 70, 100, 20), "", 0, "second"}};
        zvtest::FixturePage second;
        // Fractional sides show whether the page size is kept or rounded to whole points.
        second.width = 595.3;
        second.height = 841.9;
        second.destName = "second";
        // EXPECT and not ASSERT, because ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(zvtest::writeFixturePDF(path, {first, second}));
        return path;
    }

    platform::TemporaryHome home;
};

TEST_F(PDFDocumentTest, SignatureMustStandInTheFirstKilobyteBeforeAnyNul) {
    struct Case {
        const char* name;
        std::string bytes;
        bool pdf;
    };
    // In the third case 1024 spaces fill bytes 0 to 1023, so the signature starts just past the
    // part that is searched. The NUL case needs the length 5, since a string made from the bare
    // literal would end before the NUL.
    const Case cases[] = {
        {"at the start", "%PDF-1.4\n", true},
        {"after other bytes", std::string(500, ' ') + "%PDF-1.7", true},
        {"after byte 1024", std::string(1024, ' ') + "%PDF-1.7", false},
        {"after a NUL", std::string("junk\0", 5) + "%PDF-1.7", false},
        {"empty file", "", false},
        {"HTML page", "<html><body>Not found</body></html>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPDFFile(write("f.pdf", c.bytes)), c.pdf) << c.name;
    // A missing file and an empty path give a plain false, as a file without a signature does.
    EXPECT_FALSE(isPDFFile(file("missing.pdf")));
    EXPECT_FALSE(isPDFFile(""));
}

TEST_F(PDFDocumentTest, FilesThatDoNotOpenSayWhy) {
    const std::string good = twoPages();
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* name;
        std::string path;
        long code;
    };
    // The signature decides between the codes: no readable file is Unreadable, a file without the
    // signature is NotPDF, and one that has it but cannot be parsed is Damaged. The first 60 bytes
    // of a good file keep the signature but lose the cross-reference data near the end.
    const Case cases[] = {
        {"missing", file("missing.pdf"), ReaderPDFErrorUnreadable},
        {"a text file named .pdf", write("text.pdf", "just some notes\n"), ReaderPDFErrorNotPDF},
        {"an HTML error page", write("404.pdf", "<!DOCTYPE html><title>404</title>"), ReaderPDFErrorNotPDF},
        {"truncated", write("cut.pdf", bytes.substr(0, 60)), ReaderPDFErrorDamaged},
        {"signature only", write("sig.pdf", "%PDF-1.4\n%%EOF\n"), ReaderPDFErrorDamaged},
    };
    for (const auto& c : cases) {
        // A new error for each case, so that a code left by the case before cannot pass for this
        // one's.
        platform::Error error;
        EXPECT_EQ(CGPDFDocumentCreateUsingUrl(c.path, std::nullopt, &error), nullptr) << c.name;
        EXPECT_EQ(error.domain, kReaderPDFErrorDomain) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_FALSE(error.localizedDescription().empty()) << c.name;
    }
}

TEST_F(PDFDocumentTest, EncryptedFilesOpenWithTheEmptyOrTheGivenPassword) {
    // The encrypted files are made by an external tool, so without it the test is skipped and not
    // failed.
    if (!zvtest::qpdfAvailable()) GTEST_SKIP() << "qpdf is not installed: no encrypted fixtures";
    const std::string plain = twoPages();
    ASSERT_TRUE(zvtest::encryptPDF(plain, file("locked.pdf"), "sesame", "owner"));
    // The empty string is the user password, the one needed for reading. The file is encrypted all
    // the same, but has to open without asking for anything.
    ASSERT_TRUE(zvtest::encryptPDF(plain, file("open.pdf"), "", "owner"));
    const std::string longPassword(200, 'p');
    ASSERT_TRUE(zvtest::encryptPDF(plain, file("long.pdf"), longPassword, "owner"));

    struct Case {
        const char* name;
        std::string path;
        // No password and an empty one are kept apart here, although both have to fail on the
        // locked file.
        std::optional<std::string> password;
        bool opens;
    };
    const Case cases[] = {
        {"empty user password, none given", file("open.pdf"), std::nullopt, true},
        {"locked, none given", file("locked.pdf"), std::nullopt, false},
        {"locked, empty given", file("locked.pdf"), std::string(), false},
        {"locked, wrong given", file("locked.pdf"), std::string("wrong"), false},
        {"locked, right given", file("locked.pdf"), std::string("sesame"), true},
        // Only the first 125 bytes of a password are passed on, so a longer one does not open.
        {"password longer than the buffer", file("long.pdf"), longPassword, false},
    };
    for (const auto& c : cases) {
        platform::Error error;
        auto document = CGPDFDocumentCreateUsingUrl(c.path, c.password, &error);
        EXPECT_EQ(document != nullptr, c.opens) << c.name;
        // The page count shows that the content was really read after unlocking and not just that
        // a handle came back.
        if (document) EXPECT_EQ(document->pageCount(), 2) << c.name;
        else EXPECT_EQ(error.code, ReaderPDFErrorLocked) << c.name;
    }
}

TEST_F(PDFDocumentTest, PagesHaveTheirShownSizeAndDrawWhereTheContentIs) {
    auto document = CGPDFDocumentCreateUsingUrl(twoPages(), std::nullopt);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->pageCount(), 2);
    EXPECT_EQ(document->pageSize(1), (platform::Size{612, 792}));
    EXPECT_NEAR(document->pageSize(2).width, 595.3, 0.01);
    // Page numbers outside 1 to 2 give a zero size and no failure, so a caller has to check for it
    // before dividing by a side.
    EXPECT_EQ(document->pageSize(0), (platform::Size{}));
    EXPECT_EQ(document->pageSize(3), (platform::Size{}));

    // The whole page at half scale: the box at (100,100)–(150,150) lands at (50,50)–(75,75).
    auto whole = document->renderPage(1, Rect(0, 0, 612, 792), 0.5);
    ASSERT_TRUE(whole);
    // Half of 612 × 792 is 306 × 396 pixels, while size() stays in page points: 306 pixels at
    // scale 0.5 are 612 points.
    EXPECT_EQ(whole->pixelSize(), (platform::Size{306, 396}));
    EXPECT_EQ(whole->size(), (platform::Size{612, 792}));
    // The point (62,62) lies inside the box's 50 to 75, and (40,40) lies before it.
    EXPECT_TRUE(zvtest::isDark(zvtest::pixelAt(*whole, 62, 62)));
    EXPECT_FALSE(zvtest::isDark(zvtest::pixelAt(*whole, 40, 40)));

    // A region at 4×: its own top-left corner is the page's (90,90).
    auto tile = document->renderPage(1, Rect(90, 90, 32, 32), 4);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->pixelSize(), (platform::Size{128, 128}));
    // At this scale the box's corner lands at (100 − 90) × 4 = 40 pixels, so the point at 20 is
    // still white and the one at 60 is inside the box.
    EXPECT_FALSE(zvtest::isDark(zvtest::pixelAt(*tile, 20, 20)));
    EXPECT_TRUE(zvtest::isDark(zvtest::pixelAt(*tile, 60, 60)));

    // Fitted into a fixed number of pixels, centred.
    auto fitted = document->renderPage(1, Rect(0, 0, 612, 792), 2, platform::Size{220, 288});
    ASSERT_TRUE(fitted);
    // The given pixel size wins over the 1224 × 1584 that scale 2 would give. The scale still sets
    // the size in points: 220 / 2 = 110 and 288 / 2 = 144.
    EXPECT_EQ(fitted->pixelSize(), (platform::Size{220, 288}));
    EXPECT_EQ(fitted->size(), (platform::Size{110, 144}));
}

TEST_F(PDFDocumentTest, RenderingRefusesWhatCannotBeDrawn) {
    auto document = CGPDFDocumentCreateUsingUrl(twoPages(), std::nullopt);
    ASSERT_NE(document, nullptr);
    // The flag is set before drawing begins, so the cancelled case does not depend on timing.
    std::atomic<bool> cancelled{true};
    struct Case {
        const char* name;
        int page;
        Rect region;
        double scale;
        const std::atomic<bool>* cancel;
        long code;
    };
    // The huge region would need 612000 × 792000 pixels, so it has to be refused by its size.
    // Cancelling shares its code with the other drawing failures, so the code alone does not tell
    // a caller that a drawing was cancelled.
    const Case cases[] = {
        {"page 0", 0, Rect(0, 0, 10, 10), 1, nullptr, ReaderPDFErrorNoPage},
        {"page past the end", 3, Rect(0, 0, 10, 10), 1, nullptr, ReaderPDFErrorNoPage},
        {"empty region", 1, Rect(0, 0, 0, 10), 1, nullptr, ReaderPDFErrorRender},
        {"zero scale", 1, Rect(0, 0, 10, 10), 0, nullptr, ReaderPDFErrorRender},
        {"huge region", 1, Rect(0, 0, 612, 792), 1000, nullptr, ReaderPDFErrorRender},
        {"cancelled", 1, Rect(0, 0, 10, 10), 1, &cancelled, ReaderPDFErrorRender},
    };
    for (const auto& c : cases) {
        platform::Error error;
        EXPECT_FALSE(document->renderPage(c.page, c.region, c.scale, std::nullopt, c.cancel, &error)) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
    }
}

TEST_F(PDFDocumentTest, LinksLeadToPagesOrAddresses) {
    auto document = CGPDFDocumentCreateUsingUrl(twoPages(), std::nullopt);
    ASSERT_NE(document, nullptr);
    const auto links = document->links(1);
    ASSERT_EQ(links.size(), 3u);
    struct Case {
        platform::Point tap;
        PDFLink::Kind kind;
        int page;
        std::string url;
    };
    // The taps hit the middles of the three link areas, which span 10 to 30, 40 to 60 and 70 to 90
    // from the top. A named destination arrives already resolved to its page number, so it looks
    // just like a link by number.
    const Case cases[] = {
        {{50, 20}, PDFLink::Kind::URL, 0, "https://example.org/a"},
        {{50, 50}, PDFLink::Kind::Page, 2, ""},
        {{50, 80}, PDFLink::Kind::Page, 2, ""},  // a named destination
    };
    for (const auto& c : cases) {
        const PDFLink* link = linkAtPoint(links, c.tap);
        ASSERT_NE(link, nullptr) << c.tap.y;
        EXPECT_EQ(link->kind, c.kind) << c.tap.y;
        EXPECT_EQ(link->page, c.page) << c.tap.y;
        EXPECT_EQ(link->url, c.url) << c.tap.y;
    }
    // A tap beside all links gives a null pointer, which callers must check.
    EXPECT_EQ(linkAtPoint(links, {300, 300}), nullptr);
    EXPECT_TRUE(document->links(2).empty());
    // A page past the end has an empty list, the same answer as a page without links.
    EXPECT_TRUE(document->links(9).empty());
}

TEST_F(PDFDocumentTest, TheLaterOfTwoOverlappingLinksAnswers) {
    zvtest::FixturePage page;
    page.links = {{Rect(10, 10, 200, 200), "https://example.org/under", 0, ""},
                  {Rect(50, 50, 40, 40), "https://example.org/over", 0, ""}};
    ASSERT_TRUE(zvtest::writeFixturePDF(file("overlap.pdf"), {page}));
    auto document = CGPDFDocumentCreateUsingUrl(file("overlap.pdf"), std::nullopt);
    ASSERT_NE(document, nullptr);
    const auto links = document->links(1);
    // The point (60,60) lies in both areas, 10 to 210 and 50 to 90, and the later link wins, as it
    // would lie on top. The point (20,20) lies only in the first.
    EXPECT_EQ(linkAtPoint(links, {60, 60})->url, "https://example.org/over");
    EXPECT_EQ(linkAtPoint(links, {20, 20})->url, "https://example.org/under");
}

TEST_F(PDFDocumentTest, RotatedPagesSwapTheirSidesAndLinksSitOverTheirContent) {
    // A 200 × 100 page; the box and the link cover the same spot of the page's own space, off its
    // centre so that a mirrored mapping misses.
    for (int angle : {0, 90, 180, 270}) {
        const std::string path = file("rot" + std::to_string(angle) + ".pdf");
        zvtest::FixturePage page;
        page.width = 200;
        page.height = 100;
        page.rotate = angle;
        page.blackBoxes = {Rect(20, 10, 30, 20)};
        page.links = {{Rect(20, 10, 30, 20), "https://example.org/r", 0, ""}};
        ASSERT_TRUE(zvtest::writeFixturePDF(path, {page}));
        auto document = CGPDFDocumentCreateUsingUrl(path, std::nullopt);
        ASSERT_NE(document, nullptr) << angle;
        const platform::Size size = document->pageSize(1);
        const bool sideways = angle == 90 || angle == 270;
        EXPECT_EQ(size, sideways ? (platform::Size{100, 200}) : (platform::Size{200, 100})) << angle;
        // The region is taken from the size as shown, already swapped for 90 and 270 degrees. The
        // unrotated 200 × 100 would miss the lower half of a sideways page.
        auto image = document->renderPage(1, Rect(0, 0, size.width, size.height), 1);
        ASSERT_TRUE(image);
        const auto links = document->links(1);
        ASSERT_EQ(links.size(), 1u) << angle;
        // Drawing and links come by separate ways, so the middle of the link is looked up in the
        // picture. Unrotated, it is (35,20), and a mapping mirrored in either direction would give
        // (165,20) or (35,80), both on white.
        const platform::Point middle = links[0].rect.center();
        EXPECT_TRUE(zvtest::isDark(zvtest::pixelAt(*image, int(middle.x), int(middle.y))))
            << "angle " << angle << ": the link at " << platform::toString(links[0].rect)
            << " is not over the drawn box";
        // A quarter turn swaps the sides of the link area too, so 30 × 20 becomes 20 × 30.
        EXPECT_EQ(links[0].rect.size, sideways ? (platform::Size{20, 30}) : (platform::Size{30, 20})) << angle;
    }
}

TEST_F(PDFDocumentTest, BadAddressesAreLoggedAndLeadNowhere) {
    zvtest::FixturePage page;
    page.links = {{Rect(20, 10, 30, 20), "no scheme here", 0, ""}};
    ASSERT_TRUE(zvtest::writeFixturePDF(file("bad.pdf"), {page}));
    // The capture starts before the file is opened, so the message is caught whether opening or
    // listing the links writes it.
    platform::LogCapture log;
    auto document = CGPDFDocumentCreateUsingUrl(file("bad.pdf"), std::nullopt);
    ASSERT_NE(document, nullptr);
    const auto links = document->links(1);
    // The link stays in the list with kind None and is not dropped, so callers must be ready for a
    // link that has no target.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].kind, PDFLink::Kind::None);
    EXPECT_TRUE(log.contains("Bad URI 'no scheme here'"));
}

TEST_F(PDFDocumentTest, TheOutlineListsEntriesDepthFirst) {
    zvtest::FixturePage page;
    // Each outline entry is a title, a page and a level. "Details" at level 1 belongs under
    // "Intro" and has to follow it directly, before "End" returns to level 0.
    ASSERT_TRUE(zvtest::writeFixturePDF(file("outline.pdf"), {page, page, page},
                                        {{"Intro", 1, 0}, {"Details", 2, 1}, {"End", 3, 0}}));
    auto document = CGPDFDocumentCreateUsingUrl(file("outline.pdf"), std::nullopt);
    ASSERT_NE(document, nullptr);
    const auto entries = document->outline();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].title, "Intro");
    EXPECT_EQ(entries[0].level, 0);
    EXPECT_EQ(entries[0].page, 1);
    EXPECT_EQ(entries[1].title, "Details");
    EXPECT_EQ(entries[1].level, 1);
    EXPECT_EQ(entries[1].page, 2);
    EXPECT_EQ(entries[2].title, "End");
    EXPECT_EQ(entries[2].level, 0);
    EXPECT_EQ(entries[2].kind, PDFLink::Kind::Page);
    // A file without an outline gives an empty list.
    EXPECT_TRUE(CGPDFDocumentCreateUsingUrl(twoPages(), std::nullopt)->outline().empty());
}

}  // namespace

namespace {

TEST_F(PDFDocumentTest, OpensOfOneFileShareTheHandleUntilTheFileChanges) {
    const std::string path = twoPages();
    auto first = CGPDFDocumentCreateUsingUrl(path, std::nullopt);
    ASSERT_TRUE(first);
    // While one is held, the page views and thumbnail jobs of the file get the same handle.
    EXPECT_EQ(CGPDFDocumentCreateUsingUrl(path, std::nullopt), first);
    // A file replaced on disk opens anew and shows its own pages; the old handle keeps its own.
    zvtest::FixturePage only;
    ASSERT_TRUE(zvtest::writeFixturePDF(path + ".new", {only}));
    // The new file is written beside the old one and renamed over it, so the path changes in one
    // step. On POSIX systems a reader that has the old file open goes on reading the old bytes,
    // which the count of 2 below relies on.
    fs::rename(path + ".new", path);
    auto replaced = CGPDFDocumentCreateUsingUrl(path, std::nullopt);
    ASSERT_TRUE(replaced);
    // The first handle is still held here, so its address cannot have been used again and the
    // comparison of pointers means something.
    EXPECT_NE(replaced, first);
    EXPECT_EQ(replaced->pageCount(), 1);
    EXPECT_EQ(first->pageCount(), 2);
    // A file that no longer opens is not answered from a handle of its earlier version.
    write("two.pdf", "not a PDF");
    EXPECT_EQ(CGPDFDocumentCreateUsingUrl(path, std::nullopt), nullptr);
}

TEST_F(PDFDocumentTest, APathRelativeToTheWorkingFolderOpens) {
    const std::string path = twoPages();
    const fs::path before = fs::current_path();
    fs::current_path(home.path());
    auto document = CGPDFDocumentCreateUsingUrl("two.pdf", std::nullopt);
    // The working folder belongs to the whole process, so it is put back before the ASSERT, which
    // could leave the test early. The page count is then read with the old folder in force, so the
    // handle must not need the relative path again.
    fs::current_path(before);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount(), 2);
}

TEST_F(PDFDocumentTest, PagesDrawnInAnyOrderShowTheirOwnContent) {
    // More pages than the handle keeps at hand, each with its box in its own place, drawn in an
    // order that comes back to pages let go and to pages still kept; every picture's pixels start
    // white even when they are those of a picture let go before.
    const std::string path = file("six.pdf");
    std::vector<zvtest::FixturePage> pages(6);
    // The boxes start at 50, 130, 210, 290, 370 and 450 and are 40 wide, so they never overlap and
    // the last ends at 490, inside the 612 of the page.
    for (int i = 0; i < 6; ++i) pages[size_t(i)].blackBoxes = {Rect(50 + 80 * i, 100, 40, 40)};
    ASSERT_TRUE(zvtest::writeFixturePDF(path, pages));
    auto document = CGPDFDocumentCreateUsingUrl(path, std::nullopt);
    ASSERT_TRUE(document);
    for (int page : {1, 2, 3, 4, 5, 6, 1, 6, 2, 2, 5, 1}) {
        SCOPED_TRACE(page);
        auto picture = document->renderPage(page, Rect(0, 0, 612, 792), 1);
        ASSERT_TRUE(picture);
        // All six places are tested in each picture, at the box middles: 50 + 20 = 70 for the
        // first, then 80 further each time. A dark spot in a foreign place would be content left
        // over from another page.
        for (int box = 1; box <= 6; ++box)
            EXPECT_EQ(zvtest::isDark(zvtest::pixelAt(*picture, 70 + 80 * (box - 1), 120)), box == page) << box;
        const auto& pixels = *picture->pixels();
        // Looks at every 997th pixel, which is enough to cross the picture cheaply. As 997 is not
        // a multiple of the width 612, the samples move from column to column instead of running
        // down a single one.
        for (size_t at = 0; at + 4 <= pixels.bytes.size(); at += 4 * 997) {
            uint32_t word = 0;
            // Copying the four bytes avoids reading a word from an address that may not be
            // aligned. The top byte of the word is the alpha value, and 0xff means opaque.
            std::memcpy(&word, pixels.bytes.data() + at, 4);
            ASSERT_EQ(word >> 24, 0xffu) << "opaque at byte " << at;
        }
        const zvtest::RGB corner = zvtest::pixelAt(*picture, 5, 5);
        // The corner lies outside every box, so it must be pure white, with all three colours at
        // 255.
        EXPECT_EQ(corner.r + corner.g + corner.b, 3 * 255);
    }
}

TEST_F(PDFDocumentTest, TheLastFileAskedForStaysOpenUntilAnotherOpens) {
    const std::string first = twoPages();
    zvtest::FixturePage only;
    const std::string second = file("one.pdf");
    ASSERT_TRUE(zvtest::writeFixturePDF(second, {only}));

    // Only a weak pointer is kept, so the test itself does not hold the document open. Storing the
    // handle in an ordinary local would keep it alive and make the expiry check below fail.
    std::weak_ptr<PDFDocument> kept = CGPDFDocumentCreateUsingUrl(first, std::nullopt);
    // Let go by its only user, it is still the handle the next user gets.
    ASSERT_FALSE(kept.expired());
    // Both sides of the comparison are temporaries that go at the end of the statement, so this
    // does not prolong the document's life either.
    EXPECT_EQ(CGPDFDocumentCreateUsingUrl(first, std::nullopt), kept.lock());
    // Another file opened: the first one is closed.
    auto other = CGPDFDocumentCreateUsingUrl(second, std::nullopt);
    ASSERT_TRUE(other);
    // Just the last file asked for is kept without a user: opening the second lets the first go,
    // and nobody else holds it.
    EXPECT_TRUE(kept.expired());
    EXPECT_EQ(other->pageCount(), 1);
}

}  // namespace
