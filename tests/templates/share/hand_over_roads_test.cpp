// Every road on which the reader hands something to another program — a page's outside link, a
// document's link, the links of pages of no template screen, a document opened with another
// program, the store's review page, the version update's store page, a pin page, a post's share
// page, a saved calendar event — is told when no program takes it or the program does not open it
// (in the failure words, or the sheet's own alert), and only a hand-over a program opened is
// counted.

#include "templates/share/share_fixture.h"

#include <filesystem>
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
#include "pdfreader/QLPreviewController.h"
#include "pdfreader/ReaderContentView.h"
#include "platform/FileUtil.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/HeadlessWebView.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVLinkRule.h"

namespace {

using namespace platform;

class HandOverRoadsTest : public ShareServerTest {};

// The previewer's one document, handed on by its "Open with…" button.
struct OneDocument : QLPreviewControllerDataSource {
    std::string path;
    long numberOfPreviewItemsInPreviewController(QLPreviewController&) override { return 1; }
    std::string previewItemAtIndex(QLPreviewController&, long) override { return path; }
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
    OneDocument document;
    document.path = (std::filesystem::path(::testing::TempDir()) / "hand-over.txt").string();
    ASSERT_TRUE(writeFileAtomically(document.path, "notes"));
    const auto openWithAnotherProgram = [&document] {
        auto previewer = std::make_shared<QLPreviewController>();
        previewer->dataSource = &document;
        previewer->view();
        ASSERT_TRUE(previewer->navigationItem().rightBarButtonItem());
        previewer->navigationItem().rightBarButtonItem()->press();
    };
    // A page of a screen that is no template screen (the sign-in and workspace pages).
    auto plainPage = std::make_shared<HeadlessWebView>();
    const auto followed = [plainPage](const char* link) {
        return [plainPage, link] { EXPECT_FALSE(ZVLinkRule::follow(*plainPage, UrlRequest(Url(link)), NavigationType::LinkClicked)); };
    };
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
        const char* sheetTitle = nullptr;  // told in the sheet's own alert of this title
    } roads[] = {
        {"a page's outside link", ZVHandOver::PageLink, "https", [] { ZVBridgeRouteTable::openOutside(Url("https://example.org/a")); }, false},
        {"a document's link", ZVHandOver::PageLink, "mailto", [] { ReaderOpenDocumentLink(Url("mailto:desk@example.org")); }, false},
        {"a plain page's link out", ZVHandOver::PageLink, "https", followed("https://example.org/b?external=true"), false},
        {"a plain page's mail link", ZVHandOver::PageLink, "mailto", followed("mailto:desk@example.org"), false},
        {"a plain page's store link", ZVHandOver::PageLink, "https", followed("https://store.example/app/id123456"), false},
        {"a document opened with another program", ZVHandOver::Document, "file", openWithAnotherProgram, false},
        {"the store's review page", ZVHandOver::Store, "itms-apps", [] { ZVUtilities::appReview("123456"); }, false},
        {"the version update's store page", ZVHandOver::Store, "https", takeTheUpdate, false},
        // Without a program for web pages the pin service is not on the device.
        {"a pin page", ZVHandOver::Link, "https", [this] { screen->pinIt(); }, true, ZVLocalFailure::NoPinterest},
        {"a post's share page", ZVHandOver::Link, "https", postTheShare, false, std::nullopt, "Not opened"},
        {"a saved calendar event", ZVHandOver::Document, "file", saveTheEvent, false, std::nullopt, "Not handed over"},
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
                    // A link the link rule hands on is told in its "Not opened" words.
                    road.what == ZVHandOver::PageLink ? ZVFailureWords::wordsForUnopenedLink(road.scheme, noProgram ? ZVUnopenedLink::NoProgram : ZVUnopenedLink::ProgramFailed)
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
