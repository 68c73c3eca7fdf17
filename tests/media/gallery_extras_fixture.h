#pragma once
// The photo gallery on a phone window in virtual time, over an article screen that names the
// article it shows, with its photos as local pictures, the analytics events recorded as the hosted
// service's client receives them, and a local server for the caption template.

#include <gtest/gtest.h>

#include "gallery_window.h"
#include "media_images.h"
#include "platform/net/LocalServers.h"
#include "support/RecordingEvents.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/DefaultCustomizationFactory.h"
#include "core/ZVCache.h"
#include "core/ZVUtilities.h"
#include "engagement/AnalyticsServiceClients.h"
#include "engagement/ZVAdsController.h"
#include "media/ALPhotoSource.h"
#include "media/ALThumbsViewController.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/ZVScreenFactory.h"
#include "templates/ZVViewController.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace galleryextras {

using platform::Json;

// An article screen with its page drawn: the article it shows, or none.
class ArticleScreen : public ZVViewController {
public:
    ArticleScreen() : ZVViewController("ArticleScreen") {}
    std::optional<Json> article;
    ZVScreenKind screenKind() const override { return ZVScreenKind::Article; }
    std::optional<Json> currentArticleItem() const override { return article; }
    bool isCurrentPageIsLoaded() const override { return true; }
};

// Ads that are made and ready; every call recorded.
class RecordingAds : public ZVAdsController {
public:
    bool created = true;
    int creates = 0;
    int presents = 0;
    std::vector<std::string> loads;
    bool isAdsGetCreatedForType(int) override { return created; }
    void createAdOfType(int) override { ++creates; }
    bool isAdsPresentForType(int) override { return true; }
    void presentAdOfType(int, platform::ViewController*) override { ++presents; }
    void loadAdmobGalleryInterstitialAdWithSection(const std::string& section, const std::string& type) override {
        loads.push_back(section + "/" + type);
    }
};

class GalleryExtrasTest : public ::testing::Test {
protected:
    void SetUp() override {
        mediatest::startPhoneProcess(loop, home);
        // No customizer: the gallery's own caption strip serves.
        DefaultCustomizationFactory::setPhotoViewerCustomizerMaker([] { return nullptr; });
        events = std::make_shared<zvtest::RecordingEvents>("Zelvo");
        ASSERT_TRUE(platform::createDirectories(ZVCache::cachesFolder()));
        ZVAnalyticsClients::install(events, nullptr);
        picture = ZVCache::cachesFolder() + "/photo.png";
        ASSERT_TRUE(platform::writeFileAtomically(picture, mediatest::pngOfSize(64, 48)));
        server = std::make_unique<nettest::HttpServer>([this](httplib::Server& s, nettest::HttpServer& self) {
            s.Get("/caption.html", [this, &self](const httplib::Request&, httplib::Response& res) {
                ++templateRequests;
                std::function<void(httplib::Response&, nettest::HttpServer&)> answer;
                {
                    std::lock_guard lock(mutex);
                    answer = templateAnswer;
                }
                if (answer) answer(res, self);
            });
        });
        article = std::make_shared<ArticleScreen>();
        nav = std::make_shared<platform::NavigationController>(article);
        ZVUtilities::getAppDelegate().setNavController(nav);
        window = mediatest::showInWindow(nav, *loop);
    }
    void TearDown() override {
        gallery.reset();
        window.reset();
        ZVUtilities::getAppDelegate().setNavController(nullptr);
        nav.reset();
        article.reset();
        server.reset();
        ZVAnalyticsClients::install(nullptr, nullptr);
        DefaultCustomizationFactory::setPhotoViewerCustomizerMaker(nullptr);
        zvtest::releaseProcessState();
    }

    // How the template's address answers.
    void answerTemplate(std::function<void(httplib::Response&, nettest::HttpServer&)> answer) {
        std::lock_guard lock(mutex);
        templateAnswer = std::move(answer);
    }
    std::string templateURL() const { return server->url("/caption.html"); }

    // The entry of photo n (one local picture for all; its web address names it), titles and
    // caption as given ("" leaves one out).
    Json entry(int n, const std::string& title = "", const std::string& imageTitle = "", const std::string& caption = "") const {
        Json e = {{"FilePath", "file://" + picture}, {"HttpUrl", photoURL(n)}, {"FileSize", "64*48"}};
        if (!title.empty()) e["FileTitle"] = title;
        if (!imageTitle.empty()) e["imageTitle"] = imageTitle;
        if (!caption.empty()) e["FileCaption"] = caption;
        return e;
    }
    static std::string photoURL(int n) { return "http://photos.example/harbour/" + std::to_string(n) + ".jpg"; }
    // `count` photos, each with a title, an image title and a caption naming it.
    Json entries(int count) const {
        Json all = Json::array();
        for (int n = 0; n < count; ++n)
            all.push_back(entry(n, "Gallery " + std::to_string(n), "Photo%20" + std::to_string(n), "Caption " + std::to_string(n)));
        return all;
    }
    // A gallery of these entries opened at `centre`, pushed over the article.
    void open(Json list, int centre = 0) {
        gallery = ZVScreenFactory::galleryScreen(std::move(list));
        mediatest::pushGallery(*nav, *loop, gallery, centre);
    }
    void settle() { mediatest::settleGallery(*loop, gallery.get()); }
    // The gallery's close button, and the slide back to the screen below.
    void close() {
        gallery->backButton();
        loop->advance(1);
        settle();
    }
    // One photo on, or back, as the toolbar's buttons slide.
    void next() {
        gallery->nextAction();
        loop->advance(KMScrollView::kFlickDuration + 0.05);
        settle();
    }
    void previous() {
        gallery->previousAction();
        loop->advance(KMScrollView::kFlickDuration + 0.05);
        settle();
    }
    // The gallery's events handed to the analytics client so far, once the senders' queue is idle.
    std::vector<std::pair<std::string, Json>> sent() {
        EXPECT_TRUE(platform::DispatchQueue::awaitGlobalWork(5));
        std::vector<std::pair<std::string, Json>> photoEvents;
        for (auto& event : events->events())
            if (event.first == "ZelvoPhotoDisplay" || event.first == "ZelvoEventPhotoDisplayClose") photoEvents.push_back(std::move(event));
        return photoEvents;
    }
    std::vector<std::string> sentNames() {
        std::vector<std::string> names;
        for (const auto& [name, params] : sent()) names.push_back(name);
        return names;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<zvtest::RecordingEvents> events;
    std::string picture;
    std::unique_ptr<nettest::HttpServer> server;
    std::atomic<int> templateRequests{0};
    std::mutex mutex;
    std::function<void(httplib::Response&, nettest::HttpServer&)> templateAnswer;
    std::shared_ptr<ArticleScreen> article;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<ALThumbsViewController> gallery;
};

}  // namespace galleryextras
