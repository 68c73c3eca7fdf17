// The reader's way to a page, as the program takes it: the document's record (read, or made on a
// first open), the viewer screen pushed on a navigation stack in a window (headless views, GLib's
// loop), and the loop run until the page view has its page drawn in pixels.

#include <algorithm>
#include <string>

#include "Ways.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace benchpdf {

namespace {

constexpr double kPageTimeout = 60;

// A window with a navigation stack, on the program's own loop, in the given home folder.
struct Screen {
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> navigation;
};

Screen makeScreen(const std::string& home, ViewSize view) {
    platform::Paths::setHomeRoot(home);
    platform::MainLoop::setMain(std::make_shared<platform::GLibMainLoop>());
    auto& app = platform::Application::shared();
    app.setDeviceKind(platform::DeviceKind::Tablet);
    app.setScreenScale(1);
    app.setScreenPortraitSize({view.width, view.height});
    app.setStatusBarHidden(true);
    Screen screen;
    screen.window = std::make_shared<platform::Window>(platform::Rect(0, 0, view.width, view.height));
    screen.navigation = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
    screen.window->setRootViewController(screen.navigation);
    screen.window->makeKeyAndVisible();
    return screen;
}

// Runs the loop until the viewer shows `page` with its picture drawn.
bool runUntilDrawn(ReaderViewController& viewer, int page) {
    return platform::MainLoop::main().runUntil(
        [&] {
            auto it = viewer.contentViews().find(page);
            return viewer.currentPage() == page && it != viewer.contentViews().end() && it->second->contentPage().tileLayer().tileScale() > 0 &&
                       it->second->contentPage().tileLayer().pendingCount() == 0;
        },
        kPageTimeout);
}

std::shared_ptr<ReaderViewController> openViewer(const std::string& file, Screen& screen, std::string& why) {
    auto document = ReaderDocument::withDocumentFilePath(file, std::nullopt);
    auto viewer = document ? ReaderViewController::initWithReaderDocument(document) : nullptr;
    if (!viewer) {
        why = "the reader made no record of the file";
        return nullptr;
    }
    screen.navigation->pushViewController(viewer, false);
    return viewer;
}

}  // namespace

FirstPage readerFirstPage(const std::string& file, const std::string& home, ViewSize view) {
    FirstPage result;
    Screen screen = makeScreen(home, view);
    const auto start = Clock::now();
    auto viewer = openViewer(file, screen, result.why);
    if (!viewer) return result;
    // A record kept from an earlier open may name another page: that one is the first shown.
    const int page = std::clamp(viewer->document()->pageNumber(), 1, std::max(1, viewer->maximumPage()));
    if (!runUntilDrawn(*viewer, page)) {
        result.why = "page " + std::to_string(page) + " was not drawn within a minute";
        return result;
    }
    result.ms = msSince(start);
    result.residentKB = residentKB();
    viewer->closeDocument();
    result.ok = true;
    return result;
}

Paging readerPaging(const std::string& file, const std::string& home, ViewSize view) {
    Paging result;
    result.startKB = residentKB();
    Screen screen = makeScreen(home, view);
    auto viewer = openViewer(file, screen, result.why);
    if (!viewer || !runUntilDrawn(*viewer, 1)) {
        if (result.why.empty()) result.why = "page 1 was not drawn";
        return result;
    }
    result.firstKB = residentKB();
    std::vector<double> times;
    for (int page = 2; page <= viewer->maximumPage(); ++page) {
        const auto start = Clock::now();
        viewer->showDocumentPage(page);
        if (!runUntilDrawn(*viewer, page)) {
            result.why = "page " + std::to_string(page) + " was not drawn within a minute";
            return result;
        }
        times.push_back(msSince(start));
        const long now = residentKB();
        result.peakKB = std::max(result.peakKB, now);
        result.endKB = now;
    }
    std::sort(times.begin(), times.end());
    result.pages = viewer->maximumPage();
    result.msPerPage = times.empty() ? 0 : times[times.size() / 2];
    result.peakKB = std::max(result.peakKB, result.firstKB);
    viewer->closeDocument();
    result.ok = result.pages > 0;
    return result;
}

}  // namespace benchpdf
