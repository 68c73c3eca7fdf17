// The share sheet's item providers (what each target gets from the text, link and picture
// providers), the share links with their tracking parameters and short links, and the app's own
// share targets.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "SampleServer.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVActivityProvider.h"
#include "engagement/ZVShareActivities.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "support/ProcessState.h"
#include "support/SamplePublication.h"
#include "ZVBuildPaths.h"

namespace {

using platform::ActivityItem;
using platform::Json;
using namespace platform;

// A small PNG of the bundle.
std::string png() { return platform::readFile(std::string(ZV_RESOURCES_DIR) + "/pdf_iphone.png").value_or(""); }

// An item as text: "nil", "text:…", "url:…" or "image:<file name>".
std::string describe(const ActivityItem& item) {
    // The kinds are tried one by one; an item that holds none of the three is what the tests call
    // "nil".
    if (const auto* text = std::get_if<std::string>(&item)) return "text:" + *text;
    if (const auto* url = std::get_if<Url>(&item)) return "url:" + url->absoluteString();
    if (const auto* image = std::get_if<Image>(&item)) {
        const std::string& path = image->path();
        // A picture made from downloaded bytes has no path and shows as "<bytes>". For a path
        // without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole name is kept.
        return "image:" + (path.empty() ? std::string("<bytes>") : path.substr(path.rfind('/') + 1));
    }
    return "nil";
}

// Each test starts from a reset process with a tablet, an application link and four pictures in
// the caches folder. The sample server runs only in the tests that call startServer.
class ShareProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        // The tablet is why the expected links say utm_source=iPad; a test that needs a phone
        // switches the kind itself.
        Application::shared().setDeviceKind(DeviceKind::Tablet);
        // Several targets get this link in place of the one in the provider's data, so its address
        // differs from all those in fullData.
        ZVUtilities::getAppDelegate().setAirDropShareUrl("http://a.example/app");
        const std::string pictures = Paths::cachesDirectory() + "/shared";
        ASSERT_TRUE(createDirectories(pictures));
        // All four files hold the same picture; only their names differ, and the name is how a
        // test tells which key the provider took.
        for (const char* name : {"fb.png", "tw.png", "em.png", "d.png"})
            ASSERT_TRUE(writeFileAtomically(pictures + "/" + name, png()));
        // The folder is captured by value because the function is called long after SetUp has
        // returned.
        picture = [pictures](const std::string& name) { return "file://" + pictures + "/" + name; };
    }
    void TearDown() override {
        if (server) server->stop();
        Bundle::setMainBundlePath("");
        // The build settings are read again after the bundle has changed, so that the server
        // addresses of startServer do not stay behind for the next test.
        ZVBuildSetting::reloadAll();
        zvtest::releaseProcessState();
    }

    void startServer() {
        server = std::make_unique<sampleserver::SampleServer>(zvtest::samplePublication());
        server->setLogRequests(false);
        std::string error;
        // A failure here leaves only startServer, not the test that called it, so the calling test
        // still runs on and fails at its own checks.
        ASSERT_TRUE(server->start(0, &error)) << error;
        // The shortener's address and the host of the short links both point at the sample server,
        // which is why the answers begin with its root address. Both must be set before reloadAll,
        // and the address is asked for only once the server has started.
        Bundle::main().setInfoValue("ZVBitlyAPIBaseURL", server->rootURL());
        Bundle::main().setInfoValue("ZVShortLinkHost", server->rootURL());
        ZVBuildSetting::reloadAll();
    }

    // A provider as the share sheet's screens build them.
    std::shared_ptr<ZVActivityProvider> provider(const std::string& type, const Json& data) {
        // The marker tells the provider what kind of placeholder to hold. "img" and "photo" share
        // the picture marker and are told apart by setType alone.
        const std::string marker = type == "msg" ? "" : type == "url" ? "links" : kImageActivityProviderMarker;
        auto made = ZVActivityProvider::initWithPlaceholderItem(marker);
        made->setType(type);
        // The data is copied so that the GUID can be added without touching the caller's value.
        // Each provider made here has it, even one made from empty data, so tagged links end in
        // ZelvoShareGUID=g.
        Json dict = data;
        dict["ZelvoShareGUID"] = "g";
        made->setDataDict(dict);
        return made;
    }
    // Asks a fresh provider for the target's item on a worker, as the sheet does.
    std::string itemFor(const std::string& type, const Json& data, const std::string& activity) {
        auto asked = provider(type, data);
        asked->setActivityType(activity);
        std::string answer;
        bool done = false;
        std::thread worker([&] {
            answer = describe(asked->item());
            done = true;
        });
        // The provider's notification is answered on the main thread: keep the loop turning.
        loop->runUntil([&] { return done; }, 10);
        // The answer is read only after the join. If the wait above runs out first, the join still
        // holds the test until the worker has ended.
        worker.join();
        return answer;
    }
    // Each key gets a value that names it, so an expected "text:F" can only have come from "fb".
    // The default's key is spelled "dafault", and the provider finds it under that spelling.
    Json fullData(const std::string& type) const {
        if (type == "msg") return {{"fb", "F"}, {"tw", "T"}, {"email", "E"}, {"dafault", "D"}};
        if (type == "url")
            return {{"fb", "http://a.example/fb"}, {"tw", "http://a.example/tw"}, {"email", "http://a.example/em"},
                    {"dafault", "http://a.example/d"}};
        return {{"fb", picture("fb.png")}, {"tw", picture("tw.png")}, {"email", picture("em.png")}, {"dafault", picture("d.png")}};
    }

    std::shared_ptr<ManualMainLoop> loop;
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<sampleserver::SampleServer> server;
    std::function<std::string(const std::string&)> picture;
};

std::string link(const std::string& base, const std::string& medium) {
    // The parameters are compared as text, so their order counts. The base must have no query, as
    // the "?" is added here. An empty medium still leaves "utm_medium=" in the link.
    return "url:" + base + "?utm_medium=" + medium + "&utm_source=iPad&ZelvoShareGUID=g";
}

TEST_F(ShareProviderTest, EachTargetGetsItsValueFromEachProvider) {
    const std::string app = "http://a.example/app";
    const std::string d = "http://a.example/d";
    struct Row {
        // The rows point at the platform's activity names instead of copying them; those constants
        // outlive the table.
        const std::string* activity;
        std::string msg, url, img, photo;
    };
    // Print gets nothing from any provider. AirDrop, Message, Copy and Reading List turn a link
    // into the application's own, and Copy and Reading List do so even for a text. Facebook and
    // Twitter take their own keys. Mail gets a link as plain text without tracking, and the rest
    // take the default with an empty medium. "photo" differs from "img" only for AirDrop.
    const std::vector<Row> rows = {
        {&kActivityTypePrint, "nil", "nil", "nil", "nil"},
        {&kActivityTypeAirDrop, "nil", link(app, "AirDrop"), "nil", "image:d.png"},
        {&kActivityTypeMessage, "text:D", link(app, "Message"), "image:d.png", "image:d.png"},
        {&kActivityTypeCopyToPasteboard, link(app, "CopyToPasteboard"), link(app, "CopyToPasteboard"), "image:d.png", "image:d.png"},
        {&kActivityTypeAddToReadingList, link(app, "AddToReadingList"), link(app, "AddToReadingList"), "image:d.png", "image:d.png"},
        {&kActivityTypePostToFacebook, "text:F", link("http://a.example/fb", "FB"), "image:fb.png", "image:fb.png"},
        {&kActivityTypePostToTwitter, "text:T", link("http://a.example/tw", "TW"), "image:tw.png", "image:tw.png"},
        {&kActivityTypeMail, "text:E", "text:http://a.example/em", "image:em.png", "image:em.png"},
        // A text asked for a picture stays the text.
        {&kActivityTypeSaveToCameraRoll, "text:D", link(d, ""), "image:d.png", "image:d.png"},
        {&kActivityTypeAssignToContact, "text:D", link(d, ""), "image:d.png", "image:d.png"},
        {&kActivityTypePostToFlickr, "text:D", link(d, ""), "image:d.png", "image:d.png"},
        {&kActivityTypeOpenInBrowser, "text:D", link(d, ""), "image:d.png", "image:d.png"},
    };
    // Each row asks four new providers, so no answer can depend on a target asked before.
    for (const auto& row : rows) {
        SCOPED_TRACE(*row.activity);
        EXPECT_EQ(itemFor("msg", fullData("msg"), *row.activity), row.msg);
        EXPECT_EQ(itemFor("url", fullData("url"), *row.activity), row.url);
        EXPECT_EQ(itemFor("img", fullData("img"), *row.activity), row.img);
        EXPECT_EQ(itemFor("photo", fullData("photo"), *row.activity), row.photo);
    }
}

TEST_F(ShareProviderTest, MissingNetworkValuesFallBackToTheDefault) {
    struct Row {
        std::string type;
        const std::string* activity;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"msg", &kActivityTypePostToFacebook, "text:D"},
        {"msg", &kActivityTypeMail, "text:D"},
        {"img", &kActivityTypePostToTwitter, "image:d.png"},
        // A link provider has no fallback for the networks, but has one for mail.
        {"url", &kActivityTypePostToFacebook, "nil"},
        {"url", &kActivityTypeMail, link("http://a.example/d", "")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type + " " + *row.activity);
        Json only = fullData(row.type);
        // Only "dafault" is left in the data. For mail this changes the form as well: with its own
        // key a link is untagged text, while the default comes as a tagged link.
        for (const char* key : {"fb", "tw", "email"}) only.erase(key);
        EXPECT_EQ(itemFor(row.type, only, *row.activity), row.expected);
    }
    // Without any value nothing is shared, and without the application's link neither is a link.
    EXPECT_EQ(itemFor("msg", Json::object(), kActivityTypeMessage), "nil");
    EXPECT_EQ(itemFor("img", Json::object(), kActivityTypeSaveToCameraRoll), "nil");
    // The data still holds all its links here, so "nil" shows that Copy does not fall back to them
    // when the application has no link.
    ZVUtilities::getAppDelegate().setAirDropShareUrl("");
    EXPECT_EQ(itemFor("url", fullData("url"), kActivityTypeCopyToPasteboard), "nil");
}

TEST_F(ShareProviderTest, EachProviderAnnouncesItselfOnceAndNeverForAirDrop) {
    int posts = 0;
    const void* sender = nullptr;
    // The observer names no sender and so hears all providers; the sender is checked separately
    // through n.object.
    auto token = NotificationCenter::defaultCenter().addObserver(kSharePopNotification, nullptr,
                                                                 [&](const Notification& n) {
                                                                     ++posts;
                                                                     sender = n.object;
                                                                 });
    auto first = provider("msg", fullData("msg"));
    // AirDrop is asked twice before anything else, and neither time may use up the provider's
    // single announcement.
    for (const std::string* activity : {&kActivityTypeAirDrop, &kActivityTypeAirDrop}) {
        first->setActivityType(*activity);
        first->item();
    }
    EXPECT_EQ(posts, 0);
    EXPECT_FALSE(first->notificationSent());
    // Three requests add one post in total. The count is right as soon as item() returns, because
    // these calls are made on the main thread and need no turn of the loop.
    for (const std::string* activity : {&kActivityTypeMail, &kActivityTypePrint, &kActivityTypeMail}) {
        first->setActivityType(*activity);
        first->item();
    }
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(sender, first.get());
    EXPECT_TRUE(first->notificationSent());
    auto second = provider("url", fullData("url"));
    // Print yields no item, yet asking for it still announces the provider, and the second
    // provider counts apart from the first: 1 becomes 2.
    second->setActivityType(kActivityTypePrint);
    second->item();
    EXPECT_EQ(posts, 2);
    // The observer refers to posts and sender, which end with this test, so it must be gone before
    // they are.
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ShareProviderTest, ShareLinksCarryTheChannelDeviceAndGuid) {
    auto links = provider("url", Json::object());
    struct Case {
        std::string link;
        const std::string* activity;
        std::string expected;
    };
    const std::string base = "http://a.example/page.html";
    // A link with a query is continued with "&" and one without gets "?"; a trailing "&" is not
    // doubled, so "?id=5&" becomes "?id=5&utm_medium=Message". Mail has an empty medium. An empty
    // link stays empty and gets no parameters.
    const std::vector<Case> cases = {
        {base + "?id=5", &kActivityTypeMail, base + "?id=5&utm_medium=&utm_source=iPad&ZelvoShareGUID=g"},
        {base, &kActivityTypePostToFacebook, base + "?utm_medium=FB&utm_source=iPad&ZelvoShareGUID=g"},
        {base + "?id=5&", &kActivityTypeMessage, base + "?id=5&utm_medium=Message&utm_source=iPad&ZelvoShareGUID=g"},
        // Links a screen tagged already keep their parameters and get a second set.
        {base + "?utm_medium=X", &kActivityTypeAirDrop,
         base + "?utm_medium=X&utm_medium=AirDrop&utm_source=iPad&ZelvoShareGUID=g"},
        {"", &kActivityTypePostToFacebook, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(links->appendMediuminUrl(c.link, *c.activity), c.expected);
    }
    // No link in means no link out, which is kept apart from the empty link that comes back empty.
    EXPECT_EQ(links->appendMediuminUrl(std::nullopt, kActivityTypeMail), std::nullopt);
    Application::shared().setDeviceKind(DeviceKind::Phone);
    // The provider was made while the device was a tablet, and now answers iPhone: the device is
    // looked up at each call, not remembered.
    EXPECT_EQ(links->appendMediuminUrl(base, kActivityTypePostToTwitter),
              base + "?utm_medium=TW&utm_source=iPhone&ZelvoShareGUID=g");
}

TEST_F(ShareProviderTest, LinksThatAskForItAreShortenedAndAFailedShortenerSharesTheLongLink) {
    startServer();
    auto links = provider("url", Json::object());
    const std::string base = "http://a.example/page.html";
    // The marker shortenURL=true is taken out wherever it stands and the separators are closed up:
    // "?id=5&shortenURL=true&b=1" becomes "?id=5&b=1" before the tracking parameters are added.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {base + "?shortenURL=true", base + "?utm_medium=FB&utm_source=iPad&ZelvoShareGUID=g"},
        {base + "?shortenURL=true&id=5", base + "?id=5&utm_medium=FB&utm_source=iPad&ZelvoShareGUID=g"},
        {base + "?id=5&shortenURL=true&b=1", base + "?id=5&b=1&utm_medium=FB&utm_source=iPad&ZelvoShareGUID=g"},
    };
    std::vector<std::string> longLinks;
    // The short-link request is synchronous: it runs off the main thread, as in the sheet.
    for (const auto& [link, expected] : cases) {
        std::optional<std::string> answer;
        // The link is copied into the lambda under its own name, because C++17 does not let a
        // lambda capture a structured binding directly.
        std::thread worker([&, link = link] { answer = links->appendMediuminUrl(link, kActivityTypePostToFacebook); });
        worker.join();
        longLinks.push_back(expected);
        // The server numbers its short links from 1. The list has just grown by one, so its size
        // is the expected number: /l/1, /l/2, /l/3.
        EXPECT_EQ(answer, server->rootURL() + "/l/" + std::to_string(longLinks.size())) << link;
    }
    // The server must have been sent the finished long links, tagged and without the marker, in
    // the order of the cases.
    EXPECT_EQ(server->shortenedLinks(), longLinks);

    sampleserver::RouteKnob failing;
    failing.path = "/v3/shorten";
    failing.status = 500;
    // The failure is set up only after the three good requests, so that their numbering is not
    // disturbed.
    server->addRouteKnob(failing);
    LogCapture log;
    // One provider makes both failing requests, which is what lets the test see that the second
    // failure adds no further log line.
    auto fresh = provider("url", Json::object());
    for (int i = 0; i < 2; ++i) {
        std::optional<std::string> answer;
        std::thread worker([&] { answer = fresh->appendMediuminUrl(cases[0].first, kActivityTypePostToFacebook); });
        worker.join();
        // When the shortener fails, the answer is the same long link that would have been sent to
        // it, with the tracking parameters and without the marker.
        EXPECT_EQ(answer, cases[0].second);
    }
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("the long link is shared") != std::string::npos; }),
              1);
}

TEST_F(ShareProviderTest, PicturesComeFromTheCacheFoldersOrTheWebOnly) {
    startServer();
    const std::string inside = picture("d.png");
    EXPECT_EQ(describe(ZVActivityProvider::imageForAddress(inside)), "image:d.png");
    // Files elsewhere are not read; the address is all that is shared.
    const std::string outsideFile = home->path() + "/secret.png";
    ASSERT_TRUE(writeFileAtomically(outsideFile, png()));
    // The second address begins with the caches folder but climbs out of it through "..", so
    // comparing the start of the path is not enough. The third has an allowed path but names
    // another host.
    for (const std::string& address :
         {"file://" + outsideFile, "file://" + Paths::cachesDirectory() + "/shared/../../secret.png",
          std::string("file://other.host") + Paths::cachesDirectory() + "/shared/d.png", std::string("ftp://a.example/p.png"),
          std::string("just words")}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(ZVActivityProvider::isAllowedFileAddress(address));
        EXPECT_EQ(describe(ZVActivityProvider::imageForAddress(address)), "text:" + address);
    }
    const std::string photo = server->domainURL() + "apps/40374/images/a5002.jpg";
    std::string fetched, missing;
    // Pictures from the web are fetched while the caller waits, so both requests run off the main
    // thread, one after the other.
    std::thread worker([&] {
        fetched = describe(ZVActivityProvider::imageForAddress(photo));
        missing = describe(ZVActivityProvider::imageForAddress(server->domainURL() + "apps/40374/images/none.jpg"));
    });
    worker.join();
    // A downloaded picture has no file behind it, hence "<bytes>". The one the server does not
    // have comes back as its address in text, like the refused files above.
    EXPECT_EQ(fetched, "image:<bytes>");
    EXPECT_EQ(missing, "text:" + server->domainURL() + "apps/40374/images/none.jpg");
}

TEST_F(ShareProviderTest, PlaceholdersTellTheKindOfItem) {
    EXPECT_EQ(describe(provider("msg", {})->activityViewControllerPlaceholderItem()), "text:");
    // Only the kind is checked here. No target has been set on these providers, so the placeholder
    // cannot depend on one.
    EXPECT_TRUE(std::holds_alternative<Url>(provider("url", {})->activityViewControllerPlaceholderItem()));
    EXPECT_TRUE(std::holds_alternative<Image>(provider("img", {})->activityViewControllerPlaceholderItem()));
    EXPECT_TRUE(std::holds_alternative<Image>(provider("photo", {})->activityViewControllerPlaceholderItem()));
}

// ---- the app's own targets ---------------------------------------------------------------------

TEST_F(ShareProviderTest, AppTargetsHaveTheirTitlesTypesAndIconsPerDevice) {
    struct Row {
        std::shared_ptr<ZVShareActivity> activity;
        std::string title, type, tablet, phone;
    };
    // The icon names follow two patterns: Pinterest and LinkedIn begin with the device, Print and
    // PDF end with it. A name built by one rule for all four would miss files.
    const std::vector<Row> rows = {
        {std::make_shared<PinterestActivity>(), "Pinterest", "com.zelvo.pinterestSharing", "ipad_pinterest_share.png",
         "iphone_pinterest_share.png"},
        {std::make_shared<LinkedInActivity>(), "LinkedIn", "com.zelvo.LinkedInSharing", "ipad_linkedin_share.png",
         "iphone_linkedin_share.png"},
        {std::make_shared<PrintActivity>(), "Print", "com.zelvo.Print", "print_ipad.png", "print_iphone.png"},
        {std::make_shared<PdfActivity>(), "PDF", "com.zelvo.pdfSharing", "pdf_ipad.png", "pdf_iphone.png"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(row.activity->activityTitle(), row.title);
        EXPECT_EQ(row.activity->activityType(), row.type);
        // A target accepts even an empty list of items.
        EXPECT_TRUE(row.activity->canPerformWithActivityItems({}));
        // The same activity object is asked on both devices, so the icon's name has to be worked
        // out at each call and not when the object is made.
        Application::shared().setDeviceKind(DeviceKind::Tablet);
        EXPECT_EQ(row.activity->activityImageName(), row.tablet);
        Application::shared().setDeviceKind(DeviceKind::Phone);
        EXPECT_EQ(row.activity->activityImageName(), row.phone);
        // The icons are the bundle's.
        EXPECT_TRUE(row.activity->activityImage().has_value());
    }
}

TEST_F(ShareProviderTest, PinAndPdfKeepTheLastTextAndTheLastLink) {
    // Two texts and two links alternate with a picture between them. The later of each kind must
    // win, and the picture must disturb neither.
    const std::vector<ActivityItem> items = {std::string("one"), Url("http://a.example/1"), Image(), std::string("two"),
                                             Url("http://a.example/2")};
    PdfActivity pdf;
    pdf.prepareWithActivityItems(items);
    EXPECT_EQ(pdf.text, "two");
    EXPECT_EQ(pdf.url->absoluteString(), "http://a.example/2");
    PinterestActivity pin;
    pin.prepareWithActivityItems(items);
    EXPECT_EQ(pin.text, "two");
    EXPECT_EQ(pin.url->absoluteString(), "http://a.example/2");
}

}  // namespace
