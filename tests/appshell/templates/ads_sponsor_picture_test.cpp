// The launch's sponsor picture: fetched from the content server and kept only when the server
// answers a picture with a 2xx status; an error page or bytes that are no picture leave the kept
// picture as it was.

#include "templates_fixture.h"

#include "core/ZVEndpoints.h"
#include "core/ZVPixbuf.h"
#include "platform/Log.h"
#include "platform/net/LocalServers.h"

#include <httplib.h>

namespace {

std::string png() {
    ZVPixbuf pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, 8, 6));
    gdk_pixbuf_fill(pixbuf.get(), 0x3366ccff);
    return ZVEncodePng(pixbuf.get()).value_or("");
}

class SponsorPictureTest : public TemplatesTest {
protected:
    // Fetches the picture and turns the loop until the fetch has been answered and refused.
    void fetchRefused() {
        answered = false;
        platform::LogCapture log;
        app().requestSponserPageImageURL();
        loop->runUntil([&] { return log.contains("[ADS] the sponsor picture"); }, 10);
        loop->drain();
    }
    std::atomic<bool> answered{false};
};

TEST_F(SponsorPictureTest, TheLaunchKeepsThePictureTheServerAnswers) {
    startServer();
    EXPECT_NE(ZVEndpoints::current().sponsorImage().find("/apps/" + net() + "/images/sponsor_large.png"), std::string::npos);
    ASSERT_FALSE(cache().isSponserImagePresent());
    app().requestSponserPageImageURL();
    loop->runUntil([] { return ZVCache::sharedCache().isSponserImagePresent(); }, 10);
    EXPECT_TRUE(cache().isSponserImagePresent());
}

TEST_F(SponsorPictureTest, AnErrorPageOrBytesThatAreNoPictureAreNotKept) {
    const std::string picture = png();
    struct Case {
        const char* what;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"an error page that is a picture", 404, picture},
        {"a 2xx answer that is no picture", 200, "<html>not here</html>"},
        {"an empty answer", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nettest::HttpServer site([&](httplib::Server& s, nettest::HttpServer&) {
            s.Get(R"(.*sponsor_large\.png)", [&](const httplib::Request&, httplib::Response& res) {
                res.status = c.status;
                res.set_content(c.body, "image/png");
                answered = true;
            });
        });
        ZVDomainURL = site.url("/6.0/");
        ASSERT_TRUE(cache().storeSponserImageForData(picture));
        fetchRefused();
        EXPECT_TRUE(answered);
        // The picture kept before is still there.
        EXPECT_TRUE(cache().isSponserImagePresent());
    }
}

}  // namespace
