#pragma once
// A clean process for the reader's bars and screens: a manual loop, a throwaway home, a device
// kind of the test's choice and a document record made in memory.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/PDFFixtures.h"
#include "support/ProcessState.h"

namespace readertest {

class ReaderFixture : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override {
        loop->drain();
        zvtest::releaseProcessState();
    }
    void useDevice(platform::DeviceKind kind, platform::Size portrait = {}) {
        platform::Application::shared().setDeviceKind(kind);
        if (portrait.width > 0) platform::Application::shared().setScreenPortraitSize(portrait);
    }
    // A PDF of `pages` plain pages in the documents folder, and its record.
    std::shared_ptr<ReaderDocument> documentWithPages(int pages, int current = 1) {
        const std::string path =
            ReaderDocument::documentsPath() + "/0123456789abcdef0123456789abcdef_@$#_Annual Report.pdf";
        EXPECT_TRUE(zvtest::writeFixturePDF(path, std::vector<zvtest::FixturePage>(size_t(pages))));
        auto document = ReaderDocument::withDocumentFilePath(path, std::nullopt);
        EXPECT_NE(document, nullptr);
        if (document) document->setPageNumber(current);
        return document;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

// A tablet's window of 768 × 1024 without the status bar, shown with `nav` as its root.
inline std::shared_ptr<platform::Window> tabletWindow(platform::NavigationController& nav, platform::ManualMainLoop& loop) {
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
    platform::Application::shared().setStatusBarHidden(true);
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 768, 1024));
    window->setRootViewController(nav.shared_from_this());
    window->makeKeyAndVisible();
    loop.drain();
    return window;
}

// The viewer of the PDF at `path`, opened at `storedPage` with the opener's `info` and pushed on
// `nav`; nullptr when the file gives no document.
inline std::shared_ptr<ReaderViewController> pushViewer(platform::NavigationController& nav, platform::ManualMainLoop& loop,
                                                        const std::string& path, int storedPage, platform::Json info) {
    auto document = ReaderDocument::withDocumentFilePath(path, std::nullopt);
    EXPECT_NE(document, nullptr);
    if (!document) return nullptr;
    document->setPageNumber(storedPage);
    auto viewer = ReaderViewController::initWithReaderDocument(document);
    viewer->setPdfInfoDict(std::move(info));
    nav.pushViewController(viewer, false);
    loop.drain();
    return viewer;
}

// One finger at `point` of `view` (its own coordinates), as the window hands it over.
inline platform::Touch touchAt(platform::View& view, platform::Point point,
                               platform::TouchPhase phase = platform::TouchPhase::Began) {
    platform::Touch touch;
    touch.phase = phase;
    touch.locationInWindow = view.convertPointToView(point, nullptr);
    touch.view = view.weak_from_this();
    return touch;
}

inline platform::Event eventWith(const std::vector<platform::Touch>& touches) {
    platform::Event event;
    event.touches = touches;
    return event;
}

}  // namespace readertest
