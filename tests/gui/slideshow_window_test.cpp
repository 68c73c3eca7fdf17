// The home screen's slideshow in a real window against the local sample server, with the
// image-viewer type set to put it before the category pages: the picture zooms in over the seconds
// (drawn part-way, not at its end size at once), the next slide changes the picture and its
// title, and a tap freezes the zoom where it stands. Pictures are kept in the build folder
// (slideshow-1.png …). Needs a display (run under xvfb-run).

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "reader_window_support.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewMotion.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVSplashController.h"

namespace {

using webtest::spinUntil;

class SlideshowWindowTest : public readertest::ReaderWindowTest {
protected:
    // How many of the picture's pixels differ between two pictures of the window.
    // Every fourth pixel of each fourth row from `fromRow` down.
    static long differingPixels(const viewtest::Picture& a, const viewtest::Picture& b, int fromRow = 0) {
        if (a.width != b.width || a.height != b.height) return -1;
        long n = 0;
        for (int y = fromRow; y < a.height; y += 4)
            for (int x = 0; x < a.width; x += 4)
                if (a.at(x, y) != b.at(x, y)) ++n;
        return n;
    }
};

TEST_F(SlideshowWindowTest, TheSlideshowZoomsAndChangesInTheWindow) {
    startServer();
    makeBundle();
    // The build's setting, as `--slideshow home` gives it for a run.
    const std::string plist = platform::Bundle::main().bundlePath() + "/Info.plist";
    std::string info = platform::readFile(plist).value_or("");
    const std::string built = "<key>imageViewControllerType</key>\n\t<integer>2</integer>";
    ASSERT_NE(info.find(built), std::string::npos);
    info.replace(info.find(built), built.size(), "<key>imageViewControllerType</key>\n\t<integer>0</integer>");
    ASSERT_TRUE(platform::writeFileAtomically(plist, info));
    platform::Bundle::setMainBundlePath(platform::Bundle::main().bundlePath());
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(spinUntil([this] { return delegate().isViewAddedToWindow(); }, 60)) << "the home screen was not shown";
    ASSERT_EQ(delegate().imageViewControllerType(), 0) << "the bundle's setting";
    auto* home = dynamic_cast<ZVHomeViewController*>(topScreen());
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(home->isSlideshowShown());
    std::shared_ptr<ZVSplashController> slideshow = home->splashViewController();
    ASSERT_FALSE(slideshow->splashDataSource.empty()) << "the sample's root articles give slides";

    // Once the pictures are on the device, the next slide shows one (the slideshow may have begun
    // before they were downloaded). The slideshow goes only through slides whose pictures are
    // there: two of different titles are waited for, or the next slide could be the same one.
    auto titlesOnDevice = [&] {
        std::set<std::string> titles;
        for (size_t i = 0; i < slideshow->splashDataSource.size(); ++i)
            if (slideshow->isImageOnDevice(static_cast<long long>(i)))
                titles.insert(platform::textForKey(slideshow->splashDataSource[i], "item_title"));
        return titles.size();
    };
    ASSERT_TRUE(spinUntil([&] { return titlesOnDevice() >= 2; }, 30)) << "pictures on the device: " << titlesOnDevice();
    slideshow->restartAnimation();
    platform::ImageView& picture = *slideshow->splashView->imageView;
    ASSERT_TRUE(slideshow->isTimerRunning());
    ASSERT_EQ(slideshow->splashView->currentType, 5) << "the sample's pictures are smaller than the window";
    const std::string firstTitle = slideshow->splashView->articlesNamesLabel->text();
    EXPECT_FALSE(firstTitle.empty());
    EXPECT_TRUE(spinUntil([&] { return host_->title().find(slideshow->splashView->articlesNamesLabel->text()) != std::string::npos; }, 10))
        << "the window does not name the slide shown: " << host_->title();
    auto before = pictureOfWindow("slideshow-1.png");
    ASSERT_TRUE(before);

    // The zoom starts 2.5 s after the slide and takes 8 s: part-way it is drawn part-way.
    ASSERT_TRUE(spinUntil([&] { return platform::ViewMotion::presentationTransform(picture).a > 1.2; }, 10));
    const double shownScale = platform::ViewMotion::presentationTransform(picture).a;
    EXPECT_LT(shownScale, 1.9) << "the zoom plays over its time";
    auto zooming = pictureOfWindow("slideshow-2.png");
    ASSERT_TRUE(zooming);
    EXPECT_GT(differingPixels(*before, *zooming), 1000) << "the zoom shows in the window";

    // A tap freezes the zoom where it stands.
    home->didTapOnView();
    ASSERT_TRUE(spinUntil([&] { return !slideshow->isTimerRunning(); }, 5));
    const platform::AffineTransform frozen = platform::ViewMotion::presentationTransform(picture);
    auto stopped = pictureOfWindow("slideshow-3.png");
    auto stillStopped = pictureOfWindow("slideshow-4.png");
    ASSERT_TRUE(stopped && stillStopped);
    EXPECT_EQ(platform::ViewMotion::presentationTransform(picture), frozen);
    // Below the status bar, whose clock may turn a minute between the two pictures.
    const int belowStatusBar = int(std::ceil(platform::Application::shared().statusBarFrame().maxY()));
    EXPECT_EQ(differingPixels(*stopped, *stillStopped, belowStatusBar), 0) << "a stopped slideshow stands still";

    // The next slide: another title and another picture. After the last slide of the list one
    // turn keeps the slide shown before the show starts over, so a turn or two more may be needed.
    for (size_t turn = 0; turn <= slideshow->splashDataSource.size(); ++turn) {
        slideshow->restartAnimation();
        if (slideshow->splashView->articlesNamesLabel->text() != firstTitle) break;
    }
    EXPECT_NE(slideshow->splashView->articlesNamesLabel->text(), firstTitle);
    auto next = pictureOfWindow("slideshow-5.png");
    ASSERT_TRUE(next);
    EXPECT_GT(differingPixels(*stillStopped, *next), 1000) << "the next slide shows in the window";
}

}  // namespace
