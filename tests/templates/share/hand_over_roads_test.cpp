// Every road on which the reader hands something to another program — a page's outside link, a
// document's link, the store's review page, the version update's store page, a pin page, the
// previewer's "Open with…", a post's share page, a saved calendar event — is told when no program
// takes it or the program does not open it (in the failure words, or the sheet's own alert), and
// only a hand-over a program opened is counted.

#include "templates/share/share_fixture.h"

#include <functional>

#include "core/ZVLocalizedString.h"
#include "pdfreader/QLPreviewController.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/EventEditViewController.h"
#include "support/EventEditorSupport.h"
#include "core/ZVUtilities.h"
#include "networking/ZLAppVersionUpdater.h"
#include "networking/ZVFailureWords.h"
#include "pdfreader/ReaderContentView.h"
#include "platform/ui/AlertView.h"
#include "templates/ZVBridgeRouteTable.h"

namespace {

using namespace platform;

class HandOverRoadsTest : public ShareServerTest {};

// A previewer showing one file, whose "Open with…" the test presses.
class OneFilePreview : public QLPreviewController, public QLPreviewControllerDataSource {
public:
    explicit OneFilePreview(std::string path) : path_(std::move(path)) { dataSource = this; }
    long numberOfPreviewItemsInPreviewController(QLPreviewController&) override { return 1; }
    std::string previewItemAtIndex(QLPreviewController&, long) override { return path_; }
    using QLPreviewController::openWithDesktop;

private:
    std::string path_;
};

TEST_F(HandOverRoadsTest, TableTestEveryHandOverIsToldWhenItFailsAndCountedOnlyWhenItOpened) {
    Bundle::main().setInfoValue("ZVPinPageURL", "https://pins.example/create/");
    Bundle::main().setInfoValue("ZVAppStoreHost", "store.example");
    ZVBuildSetting::reloadAll();
    screen->pinterest.reset();
    screen->setShareDict({{"pinterestShareImage", "http://a.example/p.png"}, {"pinterestTitle", "Pier"}});
    Bundle::main().setInfoValue("CFBundleShortVersionString", "2.1");
    ZVUtilities::getAppDelegate().setIsViewAddedToWindow(true);
    // The person takes the version update the server announced: its store page opens.
    const auto takeTheUpdate = [] {
        ZLAppVersionUpdater::shared().versionUpdate(
            Json{{"ios", {{"version", "2.2"}, {"appStoreUrl", "https://store.example/app"}}},
                 {"upgradeInfo", {{"title", "Update"}, {"msg", "A new version"}, {"yesActionTitle", "Update"}, {"noActionTitle", "Not now"},
                                  {"optional", true}}}});
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
        AlertView::visibleAlerts()[0]->pressButtonAtIndex(0);
    };
    // A document the person previews.
    const std::string document = Paths::homeRoot() + "/tide-table.pdf";
    ASSERT_TRUE(writeFileAtomically(document, "%PDF-1.4\n%%EOF\n"));
    const auto preview = std::make_shared<OneFilePreview>(document);
    preview->reloadData();
    // The post's share page of the network, and a calendar event saved with the desktop's program.
    Bundle::main().setInfoValue("ZVFacebookSharePageURL", "https://share.example/post");
    const auto postTheShare = [] {
        ComposeSheet::resetForTesting();
        auto sheet = ComposeSheet::composeViewControllerForServiceType(kServiceTypeFacebook);
        ASSERT_TRUE(sheet);
        sheet->addURL(Url("https://example.org/a"));
        sheet->present();
        ASSERT_TRUE(sheet->post());
    };
    const auto saveTheEvent = [] {
        EventEditViewController::resetForTesting();
        auto editor = zvtest::sampleEditor(nullptr, "Regatta", "2024-05-20 14:00", 60);
        editor->present();
        ASSERT_TRUE(editor->save());
    };
    const struct {
        const char* road;
        ZVHandOver what;
        std::string scheme;        // of what it hands over
        std::function<void()> go;  // hands it over once
        bool counted;              // a share is recorded once a program opened it
        std::optional<ZVLocalFailure> noProgram = std::nullopt;  // its own words when no program takes it
        bool byLinkRule = false;   // a link the link rule hands on: told in its "Not opened" words
        const char* sheetTitle = nullptr;  // told in the sheet's own alert of this title
    } roads[] = {
        {"a page's outside link", ZVHandOver::Link, "https", [] { ZVBridgeRouteTable::openOutside(Url("https://example.org/a")); }, false, std::nullopt, true},
        {"a document's link", ZVHandOver::Link, "mailto", [] { ReaderOpenDocumentLink(Url("mailto:desk@example.org")); }, false, std::nullopt, true},
        {"the store's review page", ZVHandOver::Store, "itms-apps", [] { ZVUtilities::appReview("123456"); }, false},
        {"the version update's store page", ZVHandOver::Store, "https", takeTheUpdate, false},
        // Without a program for web pages the pin service is not on the device.
        {"a pin page", ZVHandOver::Link, "https", [this] { screen->pinIt(); }, true, ZVLocalFailure::NoPinterest},
        {"the previewer's Open with", ZVHandOver::Document, "file", [&preview] { preview->openWithDesktop(); }, false},
        {"a post's share page", ZVHandOver::Link, "https", postTheShare, false, std::nullopt, false, "Not opened"},
        {"a saved calendar event", ZVHandOver::Document, "file", saveTheEvent, false, std::nullopt, false, "Not handed over"},
    };
    const auto opening = [](const std::string& scheme) { return std::make_shared<RecordingOutsideOpener>(std::set<std::string>{scheme}); };
    for (const auto& road : roads) {
        const struct {
            const char* what;
            std::shared_ptr<OutsideOpener> opener;
            std::optional<ZVHandOverFailure> failure;  // none: a program opened it
        } outcomes[] = {
            {"no program takes it", opening("gopher"), ZVHandOverFailure::NoProgram},
            {"the program fails", std::make_shared<FailingProgram>(), ZVHandOverFailure::ProgramFailed},
            {"a program opens it", opening(road.scheme), std::nullopt},
        };
        for (const auto& outcome : outcomes) {
            SCOPED_TRACE(std::string(road.road) + ": " + outcome.what);
            AlertView::resetForTesting();
            Application::shared().setOutsideOpener(outcome.opener);
            const size_t shares = shareRecords().size();
            road.go();
            settle();
            if (outcome.failure) {
                const bool noProgram = *outcome.failure == ZVHandOverFailure::NoProgram;
                const ZVFailureText words =
                    road.byLinkRule ? ZVFailureWords::wordsForUnopenedLink(road.scheme, noProgram ? ZVUnopenedLink::NoProgram : ZVUnopenedLink::ProgramFailed)
                    : road.noProgram && noProgram ? ZVFailureWords::wordsFor(*road.noProgram)
                                                  : ZVFailureWords::wordsForFailedHandOver(road.what, *outcome.failure);
                ASSERT_TRUE(AlertView::topAlert()) << "not told";
                if (road.sheetTitle) {
                    EXPECT_EQ(AlertView::topAlert()->title(), road.sheetTitle);
                } else {
                    EXPECT_EQ(AlertView::topAlert()->title(), ZVLocalizedString(words.titleKey()));
                    EXPECT_EQ(AlertView::topAlert()->message(), ZVFailureWords::alertMessage(words));
                }
                EXPECT_EQ(shareRecords().size(), shares) << "counted, though nothing opened";
            } else {
                EXPECT_TRUE(AlertView::visibleAlerts().empty()) << AlertView::topAlert()->message();
                EXPECT_EQ(shareRecords().size(), shares + (road.counted ? 1 : 0));
            }
        }
    }
    AlertView::resetForTesting();
    Application::shared().setOutsideOpener(opener);
}

}  // namespace
