// A photo page: cached preview first, then the large version, spinner and status meanwhile.

#include <gtest/gtest.h>

#include "bad_pictures.h"
#include "support/ProcessState.h"

#include "core/KMURLCache.h"
#include "media/KMPhotoView.h"
#include "media/KMURLRequestQueue.h"
#include "platform/ui/Application.h"

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

// The photo's source as these tests need it: a set of one photo whose `loading` flag is flipped by
// hand. It hands out no photo itself, since each test gives the view its photo through setPhoto.
class Source : public KMPhotoSource {
public:
    bool loading = false;
    std::shared_ptr<KMPhoto> photoAtIndex(long) const override { return nullptr; }
    std::string title() const override { return "Set"; }
    long numberOfPhotos() const override { return 1; }
    long maxPhotoIndex() const override { return 0; }
    bool isLoading() const override { return loading; }
};

class VersionedPhoto : public KMPhoto {
public:
    // Not owned. The fixture declares its source before its photo and view, so the source is
    // destroyed after both.
    Source* source = nullptr;
    // A version missing here answers nullopt, which is different from an empty address.
    std::map<KMPhotoVersion, std::string> urls;
    std::optional<std::string> text;
    std::optional<std::string> URLForVersion(KMPhotoVersion v) const override {
        auto found = urls.find(v);
        return found == urls.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    KMPhotoSource* photoSource() const override { return source; }
    platform::Size size() const override { return {1600, 1200}; }
    long index() const override { return 0; }
    std::optional<std::string> caption() const override { return text; }
};

// A view, its photo and a local picture server for each test. The two pictures differ in size, so
// pixelSize() tells which one is on show: 160 by 120 is the large one, 40 by 30 the thumbnail.
class PhotoViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        large = mediatest::pngOfSize(160, 120, 0xff0000ff);
        thumb = mediatest::pngOfSize(40, 30, 0x00ff00ff);
        server = std::make_unique<nettest::HttpServer>([this](httplib::Server& s, nettest::HttpServer& self) {
            // The handler runs on a server thread and stays in its loop while holdLarge is set. It
            // also leaves once the server is released, so a held request cannot block the
            // shutdown.
            s.Get("/large.png", [this, &self](const httplib::Request&, httplib::Response& res) {
                while (holdLarge && !self.released()) self.waitUnlessReleased(5);
                res.set_content(large, "image/png");
            });
            s.Get("/thumb.png", [this](const httplib::Request&, httplib::Response& res) {
                ++thumbHits;
                res.set_content(thumb, "image/png");
            });
            mediatest::addBadPictureRoutes(s, self);
        });
        // Short, so that the stalled picture times out well within the limit of 10 that
        // waitForLoad() allows.
        KMURLRequestQueue::mainQueue().timeout = 0.3;
        photo = std::make_shared<VersionedPhoto>();
        photo->source = &source;
        photo->text = "A harbour at dawn";
        photo->urls = {{KMPhotoVersionLarge, server->url("/large.png")},
                       {KMPhotoVersionThumbnail, server->url("/thumb.png")}};
        view = std::make_shared<KMPhotoView>(platform::Rect(0, 0, 320, 480));
        view->setDefaultImage(mediatest::defaultImage());
    }
    void TearDown() override {
        // The hold goes first so that a waiting handler can finish; then the view goes before the
        // server it loads from, and the process state last.
        holdLarge = false;
        view.reset();
        server.reset();
        zvtest::releaseProcessState();
    }
    // A failed ASSERT here leaves only this helper: the calling test is marked as failed but runs
    // on.
    void waitForLoad() { ASSERT_TRUE(loop->runUntil([&] { return !view->isLoading(); }, 10)); }
    // A spinner that was never made counts as not spinning, just as a hidden one does.
    bool spinning() const { return view->statusSpinner() && !view->statusSpinner()->isHidden(); }
    std::string status() const { return view->statusLabel() ? view->statusLabel()->text() : ""; }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<nettest::HttpServer> server;
    std::string large, thumb;
    // Atomic, as is the counter below: the test writes or reads them while server threads do the
    // same.
    std::atomic<bool> holdLarge{false};
    std::atomic<int> thumbHits{0};
    Source source;
    std::shared_ptr<VersionedPhoto> photo;
    std::shared_ptr<KMPhotoView> view;
};

// Goes through a page's states in order: photo set, no preview, preview from the cache, large
// version on its way, large version shown.
TEST_F(PhotoViewTest, ThePreviewStaysWhileTheLargeImageLoads) {
    view->setPhoto(photo);
    ASSERT_TRUE(view->captionLabel());
    EXPECT_EQ(view->captionLabel()->text(), "A harbour at dawn");
    EXPECT_FALSE(spinning());

    // Nothing cached: no preview without the network, and nothing changes.
    EXPECT_FALSE(view->loadPreview(false));
    EXPECT_EQ(view->photoVersion(), KMPhotoVersionNone);
    EXPECT_EQ(view->urlPath(), "");
    EXPECT_EQ(thumbHits, 0);

    // The thumbnail the grid stored serves as the preview.
    KMURLCache::sharedCache().storeDataForURL(thumb, server->url("/thumb.png"));
    EXPECT_TRUE(view->loadPreview(false));
    EXPECT_EQ(view->photoVersion(), KMPhotoVersionThumbnail);
    waitForLoad();
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelSize(), platform::Size(40, 30));
    // Still no request, so the picture just shown came from the cache.
    EXPECT_EQ(thumbHits, 0);

    // Held before the load starts; otherwise the large picture could arrive before the checks of
    // the state in between.
    holdLarge = true;
    view->loadImage();
    // The version names what was asked for, not what is on show: it already says large while the
    // thumbnail's pixels are still there.
    EXPECT_EQ(view->photoVersion(), KMPhotoVersionLarge);
    EXPECT_TRUE(spinning());
    EXPECT_EQ(view->image()->pixelSize(), platform::Size(40, 30));  // not the default image
    EXPECT_EQ(view->contentMode(), platform::ContentMode::ScaleAspectFit);
    holdLarge = false;
    waitForLoad();
    EXPECT_EQ(view->image()->pixelSize(), platform::Size(160, 120));
    EXPECT_FALSE(spinning());
    EXPECT_EQ(status(), "");

    // The same photo again keeps what is shown.
    view->setPhoto(photo);
    EXPECT_EQ(view->photoVersion(), KMPhotoVersionLarge);
    EXPECT_EQ(view->image()->pixelSize(), platform::Size(160, 120));
}

// Each bad answer must leave the thumbnail visible, put its own text in the status label and leave
// nothing in the cache under its address.
TEST_F(PhotoViewTest, ABadLargeImageKeepsThePreviewNamesTheErrorAndStoresNothing) {
    struct Case {
        const char* path;
        const char* status;
    } cases[] = {
        {"/missing.png", "Connection error"},   {"/empty.png", "Error"}, {"/garbage.jpg", "Error"},
        {"/huge.png", "Error"},                 {"/stall.png", "Connection Timed Out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new view for each case, so no status or picture is carried over from the one before.
        view = std::make_shared<KMPhotoView>(platform::Rect(0, 0, 320, 480));
        view->setDefaultImage(mediatest::defaultImage());
        // The copy keeps caption, source and thumbnail address; only the large address changes
        // below.
        photo = std::make_shared<VersionedPhoto>(*photo);
        photo->urls[KMPhotoVersionLarge] = server->url(c.path);
        view->setPhoto(photo);
        EXPECT_TRUE(view->loadPreview(true));  // the thumbnail, from the network the first time
        waitForLoad();
        view->loadImage();
        waitForLoad();
        ASSERT_TRUE(view->image());
        EXPECT_EQ(view->image()->pixelSize(), platform::Size(40, 30));
        EXPECT_EQ(status(), c.status);
        EXPECT_FALSE(spinning());
        // The status takes the caption's place; clearing the status at the end of the test brings
        // the caption back.
        EXPECT_TRUE(view->captionLabel()->isHidden());
        EXPECT_FALSE(KMURLCache::sharedCache().dataForURL(server->url(c.path), 1e9));
    }
    EXPECT_EQ(thumbHits, 1);  // stored once, then the preview came from the cache

    view->layoutIfNeeded();
    // Just above a 44-point toolbar at the bottom of a screen-sized box centred on the page.
    const platform::Size screen = platform::Application::shared().screenBounds().size;
    const platform::Rect f = view->statusLabel()->frame();
    // 160 and 240 are the middle of the 320 by 480 page. On a screen of that same size, a label 20
    // high gets x = 0 and y = 240 + (240 - 64) = 416, so it ends at 436, right above the toolbar.
    EXPECT_DOUBLE_EQ(f.origin.x, 160 - screen.width / 2);
    EXPECT_GT(f.size.height, 0);
    EXPECT_DOUBLE_EQ(f.origin.y, 240 + std::floor(screen.height / 2 - (44 + f.size.height)));

    view->showStatus(std::nullopt);
    EXPECT_FALSE(view->captionLabel()->isHidden());
}

// A finished picture alone does not stop the spinner while the source still reports loading.
TEST_F(PhotoViewTest, ALoadingSourceKeepsTheSpinnerUntilItIsDone) {
    source.loading = true;
    view->setPhoto(photo);
    EXPECT_TRUE(spinning());
    EXPECT_TRUE(view->loadPreview(true));
    waitForLoad();
    EXPECT_EQ(view->image()->pixelSize(), platform::Size(40, 30));
    EXPECT_TRUE(spinning());  // the set may still change
    // A plain field that notifies nobody; the load that follows gives the view its occasion to
    // look again.
    source.loading = false;
    view->loadImage();
    waitForLoad();
    EXPECT_FALSE(spinning());
}

TEST_F(PhotoViewTest, CaptionsFollowTheExtrasFlagButNeverComeBackOnceHidden) {
    view->setPhoto(photo);
    view->setHidesExtras(true);
    // The extras flag works on the label's alpha, while a status hides the label through
    // isHidden(), so the two do not undo each other.
    EXPECT_EQ(view->captionLabel()->alpha(), 0);
    view->setHidesExtras(false);
    EXPECT_EQ(view->captionLabel()->alpha(), 1);
    view->setHidesCaption(false);  // taken as "hide": the gallery draws captions itself
    EXPECT_TRUE(view->hidesCaption());
    // The same call brought the alpha back to 1 above; with the caption hidden it must stay at 0.
    view->setHidesExtras(false);
    EXPECT_EQ(view->captionLabel()->alpha(), 0);
}

}  // namespace
