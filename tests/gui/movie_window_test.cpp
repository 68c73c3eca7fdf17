// A movie in a real window: the sample's clip played by GTK's media stream in a movie view, its
// frames changing on screen, to its end; a file that is no movie fails once.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "ZVBuildPaths.h"
#include "view_support.h"
#include "platform/FileUtil.h"
#include "platform/MoviePlayer.h"
#include "platform/Url.h"
#include "platform/ui/MovieView.h"

namespace {

using platform::Rect;
using viewtest::Picture;

struct MovieWindow : viewtest::HostedWindowTest {
    MovieWindow() : HostedWindowTest("movie", "movie-") {}

    // Starts `url` in a movie view over the window; the end is kept in `ended`.
    std::shared_ptr<platform::MoviePlayer> play(const std::string& url) {
        auto player = platform::MoviePlayer::create(url);
        player->setFinished([this](platform::MovieFinishReason reason, const std::optional<platform::Error>& error) {
            ++ends;
            lastReason = reason;
            failed = error.has_value();
        });
        view = add(std::make_shared<platform::MovieView>(Rect(0, 30, 320, 180), player));
        player->play();
        return player;
    }
    // How many pixels of the movie's area differ between two pictures.
    static int changedPixels(const Picture& a, const Picture& b) {
        int changed = 0;
        for (int y = 40; y < 200; y += 4)
            for (int x = 10; x < 310; x += 4)
                if (a.at(x, y) != b.at(x, y)) ++changed;
        return changed;
    }

    std::shared_ptr<platform::MovieView> view;
    int ends = 0;
    platform::MovieFinishReason lastReason = platform::MovieFinishReason::UserExited;
    bool failed = false;
};

TEST_F(MovieWindow, TheClipPlaysOnScreenToItsEnd) {
    const std::string clip = std::string(ZV_SOURCE_DIR) + "/samples/publication/media/clip.mp4";
    ASSERT_TRUE(platform::isRegularFile(clip));
    auto player = play(platform::Url::fileUrlWithPath(clip).absoluteString());
    // The first frames come.
    ASSERT_TRUE(viewtest::spinUntil([&] {
        return picture("first").count(Rect(10, 40, 300, 160), 0xffffff, 8) < 300 * 160 / 2 || ends > 0;
    }, 10));
    const Picture first = picture("first");
    viewtest::spinFor(1.0);
    const Picture later = picture("later");
    EXPECT_GT(changedPixels(first, later), 20) << "the picture moves";
    ASSERT_TRUE(viewtest::spinUntil([&] { return ends > 0; }, 15));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(lastReason, platform::MovieFinishReason::PlaybackEnded);
    EXPECT_FALSE(failed);
    viewtest::spinFor(0.3);
    EXPECT_EQ(ends, 1) << "the end is told once";
}

TEST_F(MovieWindow, AFileThatIsNoMovieFailsOnce) {
    const std::string bogus = webtest::outputPath("not-a-movie.mp4");
    ASSERT_TRUE(platform::writeFileAtomically(bogus, std::string(4096, 'x')));
    play(platform::Url::fileUrlWithPath(bogus).absoluteString());
    ASSERT_TRUE(viewtest::spinUntil([&] { return ends > 0; }, 15));
    EXPECT_EQ(lastReason, platform::MovieFinishReason::PlaybackError);
    EXPECT_TRUE(failed);
    viewtest::spinFor(0.3);
    EXPECT_EQ(ends, 1);
}

}  // namespace
