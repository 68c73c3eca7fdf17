// The cross-fade of a new picture on an image view: the old picture in an overlay that fades out
// while the view fades in, each fade removing only its own overlay.

#include <gtest/gtest.h>

#include "media/UIImageView+ZVTransitionImageView.h"
#include "media_images.h"
#include "platform/MainLoop.h"
#include "platform/ui/Animation.h"
#include "support/ProcessState.h"

namespace {

class CrossFadeTest : public ::testing::Test {
protected:
    // Nothing else in the fixture assigns loop or home, so the reset has to fill them before a
    // test body drains the loop.
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override { zvtest::releaseProcessState(); }
    // The decoded result is dereferenced unchecked, so the bytes must be a valid PNG. The tests
    // compare separately built pictures with ==, which relies on equality following the contents.
    static platform::Image picture(guint32 rgba) { return *platform::Image::withData(mediatest::pngOfSize(8, 6, rgba)); }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

TEST_F(CrossFadeTest, WithoutAnimationThePictureChangesAtOnce) {
    auto view = std::make_shared<platform::ImageView>(platform::Rect{0, 0, 80, 60});
    view->setImage(picture(0xff0000ff));
    // Setting the first picture is not under test; clearing here leaves only what the transition
    // itself records.
    platform::Animations::clearRecords();
    setImageWithTransitionAnimation(*view, picture(0x00ff00ff), false);
    EXPECT_EQ(view->image(), picture(0x00ff00ff));
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_TRUE(platform::Animations::records().empty());
}

TEST_F(CrossFadeTest, TheOldPictureFadesOutOverTheNewOneAndItsOverlayGoes) {
    auto view = std::make_shared<platform::ImageView>(platform::Rect{30, 40, 80, 60});
    view->setContentMode(platform::ContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    const platform::Image red = picture(0xff0000ff), green = picture(0x00ff00ff), blue = picture(0x0000ffff);
    view->setImage(red);
    platform::Animations::clearRecords();

    setImageWithTransitionAnimation(*view, green, true);
    ASSERT_EQ(view->subviews().size(), 1u);
    auto* first = dynamic_cast<platform::ImageView*>(view->subviews()[0].get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->image(), red);
    // The overlay is a subview, so its frame is in the view's own coordinates: origin 0,0, not the
    // view's 30,40.
    EXPECT_EQ(first->frame(), (platform::Rect{0, 0, 80, 60}));
    EXPECT_EQ(first->contentMode(), platform::ContentMode::ScaleAspectFill);
    EXPECT_TRUE(first->clipsToBounds());
    EXPECT_EQ(view->image(), green);
    // Both alphas already hold their final values though the loop has not run; only the overlay's
    // removal still waits for the fade to end.
    EXPECT_EQ(view->alpha(), 1.0);
    EXPECT_EQ(first->alpha(), 0.0);
    ASSERT_EQ(platform::Animations::records().size(), 1u);
    EXPECT_EQ(platform::Animations::records()[0].name, "ImageViewTransitions");
    EXPECT_EQ(platform::Animations::records()[0].duration, 1.5);

    // A second fade while the first runs: two overlays, each going with its own fade.
    setImageWithTransitionAnimation(*view, blue, true);
    // The first overlay is still there because nothing has drained the loop. The newer one comes
    // after it at index 1 and holds green, the picture shown when the second fade began.
    ASSERT_EQ(view->subviews().size(), 2u);
    auto* second = dynamic_cast<platform::ImageView*>(view->subviews()[1].get());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->image(), green);
    loop->drain();
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_EQ(view->image(), blue);
    EXPECT_EQ(view->alpha(), 1.0);
}

}  // namespace
