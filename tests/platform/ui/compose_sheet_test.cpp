// The compose sheet: Post keeps one line in the posts file, Cancel keeps nothing, a post that
// cannot be written is no "Done", and a sheet answers only while it is shown.

#include "UiTest.h"

#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/Values.h"
#include "platform/ui/ComposeSheet.h"

#include <filesystem>
#include <sstream>

namespace {

using platform::ComposeSheet;
using platform::ComposeSheetResult;

// Composes posts for two services in a temporary home and checks what reaches the posts file and
// the completion handler. shown makes, fills and presents a sheet whose handler appends its result
// to heard, and posts reads the file back as one JSON value per line. The visible sheets and the
// write-failure hook are shared by the whole process, so the fixture clears the sheets before and
// after each test and the hook after it. Content must be set before present, and a sheet takes one
// answer, post or cancel, only while it is visible.
struct ComposeSheetTest : uitest::UiTest {
    platform::TemporaryHome home;
    std::vector<ComposeSheetResult> heard;
    ComposeSheetTest() { ComposeSheet::resetForTesting(); }
    ~ComposeSheetTest() override {
        // Members are destroyed after this body, so handlers that point at heard are dropped while
        // heard and the temporary home still exist.
        ComposeSheet::resetForTesting();
        platform::setWriteFailureForTesting(nullptr);
    }
    std::shared_ptr<ComposeSheet> shown(const std::string& service) {
        auto sheet = ComposeSheet::composeViewControllerForServiceType(service);
        EXPECT_TRUE(sheet);
        // EXPECT_TRUE does not stop the function, and ASSERT_TRUE cannot be used in one that
        // returns a value, so a null sheet is turned away here.
        if (!sheet) return nullptr;
        // The quotes and the line break have to be escaped in the file; a raw line break would
        // split the post in two for posts().
        EXPECT_TRUE(sheet->setInitialText("Harbour \"opens\"\nsoon"));
        EXPECT_TRUE(sheet->addURL(platform::Url("https://example.com/a?x=1&utm_medium=FB")));
        EXPECT_TRUE(sheet->addImage(*platform::Image::withData(uitest::pngHeader(640, 480))));
        sheet->setCompletionHandler([this](ComposeSheetResult result) { heard.push_back(result); });
        sheet->present();
        return sheet;
    }
    static std::vector<platform::Json> posts() {
        std::vector<platform::Json> lines;
        // A posts file that does not exist reads as no posts.
        std::istringstream text(platform::readFile(ComposeSheet::postsFilePath()).value_or(""));
        for (std::string line; std::getline(text, line);) lines.push_back(platform::Json::parse(line));
        return lines;
    }
};

TEST_F(ComposeSheetTest, PostAppendsOnePrivateLinePerPostAndIsDone) {
    EXPECT_TRUE(ComposeSheet::isAvailableForServiceType(platform::kServiceTypeFacebook));
    EXPECT_FALSE(ComposeSheet::isAvailableForServiceType("platform.social.unknown"));
    EXPECT_EQ(ComposeSheet::composeViewControllerForServiceType("platform.social.unknown"), nullptr);

    auto facebook = shown(platform::kServiceTypeFacebook);
    EXPECT_EQ(ComposeSheet::topSheet(), facebook);
    // What goes out is fixed once shown.
    EXPECT_FALSE(facebook->setInitialText("changed"));
    EXPECT_FALSE(facebook->addURL(platform::Url("https://example.com/other")));
    ASSERT_TRUE(facebook->post());
    EXPECT_FALSE(facebook->isVisible());
    EXPECT_TRUE(ComposeSheet::visibleSheets().empty());
    EXPECT_EQ(facebook->result(), ComposeSheetResult::Done);
    // Answered once.
    EXPECT_FALSE(facebook->post());
    EXPECT_FALSE(facebook->cancel());

    // A second post from another sheet shows that the file is appended to, not replaced, and that
    // lines keep the order of posting.
    auto twitter = shown(platform::kServiceTypeTwitter);
    ASSERT_TRUE(twitter->post());
    EXPECT_EQ(heard, (std::vector<ComposeSheetResult>{ComposeSheetResult::Done, ComposeSheetResult::Done}));

    EXPECT_EQ(ComposeSheet::postsFilePath(), home.path() + "/social-posts.jsonl");
    // Masking with perms::all leaves just the read, write and execute bits, which must be 0600:
    // nobody but the owner can read the posts.
    EXPECT_EQ(std::filesystem::status(ComposeSheet::postsFilePath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto lines = posts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["service"], "Facebook");
    EXPECT_EQ(lines[1]["service"], "Twitter");
    EXPECT_EQ(lines[0]["text"], "Harbour \"opens\"\nsoon");
    EXPECT_EQ(lines[0]["urls"], platform::Json::array({"https://example.com/a?x=1&utm_medium=FB"}));
    // An image is recorded by its pixel size, not by its bytes.
    EXPECT_EQ(lines[0]["images"], platform::Json::parse(R"([{"width":640,"height":480}])"));
    EXPECT_TRUE(lines[0]["time"].is_string());
    // The time differs on every run, so only its length is compared: 20 characters, as in the
    // sample.
    EXPECT_EQ(lines[0]["time"].get<std::string>().size(), std::string("2026-01-01T00:00:00Z").size());
}

TEST_F(ComposeSheetTest, CancelAndDismissKeepNothing) {
    auto sheet = shown(platform::kServiceTypeTwitter);
    ASSERT_TRUE(sheet->cancel());
    EXPECT_EQ(heard, std::vector<ComposeSheetResult>{ComposeSheetResult::Cancelled});
    // Taken away by its owner: no choice, nothing heard.
    auto other = shown(platform::kServiceTypeFacebook);
    other->dismiss();
    EXPECT_FALSE(other->isVisible());
    // An empty result tells a sheet that was taken away from one the person cancelled. heard keeps
    // the single entry from the first sheet.
    EXPECT_EQ(other->result(), std::nullopt);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FALSE(platform::fileExists(ComposeSheet::postsFilePath()));
}

TEST_F(ComposeSheetTest, APostThatCannotBeWrittenIsCancelledNotDone) {
    struct Case {
        const char* name;
        bool homeUnusable;
    };
    for (const Case c : {Case{"write fails", false}, Case{"home cannot be made", true}}) {
        SCOPED_TRACE(c.name);
        heard.clear();
        if (c.homeUnusable) {
            // A file where the home folder should be: not even root can make it.
            ASSERT_TRUE(platform::writeFileAtomically(home.path() + "/plain", "x"));
            platform::Paths::setHomeRoot(home.path() + "/plain/home");
        } else {
            // The hook is asked with the path of a write and returns true to make it fail; here
            // only paths naming the posts file do.
            platform::setWriteFailureForTesting(
                [](const std::string& path) { return path.find("social-posts") != std::string::npos; });
        }
        auto sheet = shown(platform::kServiceTypeFacebook);
        // post returns true even though the write fails: it says that the sheet took the answer,
        // while the handler tells whether the post was kept.
        ASSERT_TRUE(sheet->post());
        EXPECT_EQ(heard, std::vector<ComposeSheetResult>{ComposeSheetResult::Cancelled});
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_TRUE(log.contains("Facebook post not kept"));
        // With an unusable home the service reports itself unavailable, yet shown() still got a
        // sheet, so a post can reach this failure.
        if (c.homeUnusable) {
            EXPECT_FALSE(ComposeSheet::isAvailableForServiceType(platform::kServiceTypeFacebook));
        }
        // Both settings outlast the round. The home must be back before the file check after the
        // loop too, or that check would look under the unusable path.
        platform::setWriteFailureForTesting(nullptr);
        platform::Paths::setHomeRoot(home.path());
    }
    EXPECT_FALSE(platform::fileExists(ComposeSheet::postsFilePath()));
}

TEST_F(ComposeSheetTest, ASheetNotShownAnswersNothing) {
    auto sheet = ComposeSheet::composeViewControllerForServiceType(platform::kServiceTypeFacebook);
    sheet->setCompletionHandler([this](ComposeSheetResult result) { heard.push_back(result); });
    // Without present, both answers are refused and the handler is not called.
    EXPECT_FALSE(sheet->post());
    EXPECT_FALSE(sheet->cancel());
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(platform::fileExists(ComposeSheet::postsFilePath()));
}

// The handler may hold its own sheet; finishing lets go of it, so the sheet does not outlive use.
TEST_F(ComposeSheetTest, AHandlerHoldingItsSheetDoesNotKeepItAlive) {
    std::weak_ptr<ComposeSheet> watched;
    {
        auto sheet = ComposeSheet::composeViewControllerForServiceType(platform::kServiceTypeTwitter);
        // Capturing the shared pointer by value makes a cycle: the sheet owns the handler and the
        // handler owns the sheet.
        sheet->setCompletionHandler([this, sheet](ComposeSheetResult result) {
            heard.push_back(result);
            // Dismissing from inside the handler must not report a second result; heard is checked
            // for one entry below.
            sheet->dismiss();
        });
        watched = sheet;
        sheet->present();
    }
    // The local pointer is gone by now, so this shows that a presented sheet lives on without its
    // creator holding it.
    ASSERT_TRUE(watched.lock());
    // The temporary pointer from lock() keeps the sheet alive until cancel has returned.
    ASSERT_TRUE(watched.lock()->cancel());
    EXPECT_EQ(heard.size(), 1u);
    // This holds only if finishing drops both the handler and the entry among the visible sheets.
    EXPECT_TRUE(watched.expired());
}

}  // namespace
