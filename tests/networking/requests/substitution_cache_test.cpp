// The web views' substitution cache: which local file answers which request, the MIME types,
// scaled images made on the spot or after the unscaled image's download, the fall back to the
// store of network answers, and names from URLs that must stay inside their folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "RequestsEnvironment.h"
#include "documents/ZLDocumentManager.h"
#include "networking/LocalSubstitutionCache.h"
#include "platform/FileUtil.h"
#include "platform/ui/Image.h"

using namespace requeststest;
using platform::Json;

namespace {

// An unreadable sample gives an empty string here and not a failure.
std::string sampleImage(const std::string& name) {
    return platform::readFile(sampleserver::defaultPublicationDir() + "/images/" + name).value_or("");
}

// The helper returns void because ASSERT macros need that. A failed ASSERT leaves only this
// helper, and the calling test goes on. The folders are made first, since the paths the caches
// work out need not exist yet.
void writeFile(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(platform::createDirectories(std::filesystem::path(path).parent_path().string()));
    ASSERT_TRUE(platform::writeFileAtomically(path, bytes));
}

platform::UrlRequest get(const std::string& url) { return platform::UrlRequest::withString(url); }

// Without headers given, this is a bare 200 answer, so a MIME type seen later cannot stem from a
// Content-Type field.
CachedURLResponse networkAnswer(const std::string& url, const std::string& body, platform::HttpHeaders headers = {}) {
    return CachedURLResponse{platform::UrlResponse(platform::Url(url), 200, std::move(headers)), body};
}

// The scaling host is a static setting, so it is set after the environment is up and taken back
// before the environment goes. googletest builds a new fixture object for each test, and builds
// its cache member before SetUp runs, so constructing the cache must not count on anything
// prepared there.
class SubstitutionCacheTest : public RequestsEnvironment {
protected:
    void SetUp() override {
        RequestsEnvironment::SetUp();
        LocalSubstitutionCache::setScalingHost(std::string("scaler.test"));
    }
    void TearDown() override {
        LocalSubstitutionCache::setScalingHost(std::nullopt);
        RequestsEnvironment::TearDown();
    }
    std::string resourcesBase() const { return ZVBaseResourceURL.buildValue(); }  // resources the cache copies

    LocalSubstitutionCache cache;
};

// The stylesheet with "?v=.png" must stay text/css: an ending inside the query does not count.
// Letter case is ignored, and an ending that is not known gives an empty type, not a default one.
TEST_F(SubstitutionCacheTest, MimeTypesFollowTheEndingOfThePathWithoutItsQuery) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/a.png", "image/png"},          {"http://h/a.PNG?x=1", "image/png"},
        {"http://h/a.jpeg", "image/jpeg"},        {"http://h/a.JPG", "image/jpeg"},
        {"http://h/a.GIF", "image/gif"},          {"http://h/a.js?v=2", "application/javascript"},
        {"http://h/a.css?v=.png", "text/css"},    {"http://h/a.woff", ""},
        {"http://h/page.html", ""},
    };
    for (const auto& [url, mime] : cases) EXPECT_EQ(LocalSubstitutionCache::mimeTypeForPath(url), mime) << url;
}

TEST_F(SubstitutionCacheTest, TemplateResourcesAreServedFromTheResourceTreeByTheirPathWithoutQuery) {
    auto& zvcache = ZVCache::sharedCache();
    const std::string script = resourcesBase() + "/40374/js/app.js";
    const std::string font = resourcesBase() + "/40374/fonts/body.woff";
    // The file is stored under the address without a query, while the request below adds "?v=2". A
    // hit therefore shows that the query is dropped for the lookup, though the answer's URL keeps
    // it.
    writeFile(*zvcache.getFullPathOfFileForRelativePathInAlphaServer(script), "console.log(1);");
    writeFile(*zvcache.getFullPathOfFileForRelativePathInAlphaServer(font), "FONT");
    // A network copy of the script is dropped once the local file answers.
    cache.storeCachedResponse(networkAnswer(script + "?v=2", "old"), get(script + "?v=2"));
    platform::LogCapture log;

    const auto answer = cache.cachedResponseForRequest(get(script + "?v=2"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->data, "console.log(1);");
    EXPECT_EQ(answer->response.mimeType, "application/javascript");
    // The length is that of the file's bytes: "console.log(1);" has 15 characters.
    EXPECT_EQ(answer->response.expectedContentLength, 15);
    EXPECT_EQ(answer->response.url.absoluteString(), script + "?v=2");
    EXPECT_TRUE(log.contains("[LOCAL_CACHE_STATE] file found in cache for request " + script + "?v=2"));
    // Calling the base class looks only into the store of network answers. Asked through the
    // cache's own method, the local file would answer again and hide a copy left behind.
    EXPECT_EQ(cache.InMemoryURLCache::cachedResponseForRequest(get(script + "?v=2")), std::nullopt);

    const auto fontAnswer = cache.cachedResponseForRequest(get(font));
    ASSERT_TRUE(fontAnswer);
    // A file whose type is not known is still served, only with an empty MIME type.
    EXPECT_EQ(fontAnswer->response.mimeType, "");

    // A resource that is not on disk goes to the network.
    EXPECT_EQ(cache.cachedResponseForRequest(get(resourcesBase() + "/40374/js/missing.js")), std::nullopt);
    EXPECT_TRUE(log.contains("[WEBVIEW_CACHE_STATE] file not found in cache for request " + resourcesBase() + "/40374/js/missing.js"));
}

TEST_F(SubstitutionCacheTest, ImagesComeFromTheImageCacheBeforeTheSplashFolderAndThenFromDocuments) {
    auto& zvcache = ZVCache::sharedCache();
    const std::string url = "http://images.test/photos/p1.png";
    // Two different pictures are stored for one URL, so the bytes of the answer tell which folder
    // it came from.
    const std::string type1 = sampleImage("ad_banner.png"), type0 = sampleImage("sponsor_large.png");
    writeFile(*zvcache.getLocalPathOfImage(url, ZVCacheImageURLCache), type1);
    writeFile(*zvcache.getLocalPathOfImage(url, ZVCacheImageSplash), type0);
    // Checks the setup first: the image cache itself knows the file, so a wrong answer below is a
    // matter of the order of lookup.
    ASSERT_TRUE(zvcache.hasSplashImageForPath(url, ZVCacheImageURLCache));

    auto answer = cache.cachedResponseForRequest(get(url));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->data, type1);
    EXPECT_EQ(answer->response.mimeType, "image/png");

    const std::string document = "http://files.test/docs/cover.jpg?size=2";
    // Nothing was written to the two image folders for this address, so only the documents folder
    // can answer. The name is passed without the query.
    writeFile(*ZLDocumentManager().getFilePathFor(document, std::string("cover.jpg")), sampleImage("a5001.jpg"));
    answer = cache.cachedResponseForRequest(get(document));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->data, sampleImage("a5001.jpg"));
    EXPECT_EQ(answer->response.mimeType, "image/jpeg");
}

TEST_F(SubstitutionCacheTest, TheAppsOwnImageFolderIsAnsweredOnlyFromTheResourceTree) {
    auto& zvcache = ZVCache::sharedCache();
    const std::string url = ZVBaseResourceURL.value() + "/40374/images/logo.png";
    writeFile(*zvcache.getLocalPathOfImage(url, ZVCacheImageSplash), sampleImage("ad_banner.png"));
    // The splash folder does hold a picture for this very URL, yet it must be passed over.
    EXPECT_EQ(cache.cachedResponseForRequest(get(url)), std::nullopt);

    // The path is spelled out by hand instead of being asked from ZVCache, which pins down where
    // the resource tree lies below the root.
    writeFile(zvcache.getRootPath() + "/resources_6.0.x/40374/images/logo.png", sampleImage("sponsor_large.png"));
    const auto answer = cache.cachedResponseForRequest(get(url));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->data, sampleImage("sponsor_large.png"));

    // A name that climbs out of the folder is not looked for.
    EXPECT_EQ(cache.cachedResponseForRequest(get(ZVBaseResourceURL.value() + "/40374/images/..")), std::nullopt);
}

// The page is not found, then stored and found, then removed and not found again, which shows that
// such requests pass straight through to the store. The second half uses an image that has no
// local file and so reaches the same store.
TEST_F(SubstitutionCacheTest, OtherRequestsAndMissingFilesUseTheStoreOfNetworkAnswers) {
    const std::string page = "http://site.test/page.html";
    EXPECT_EQ(cache.cachedResponseForRequest(get(page)), std::nullopt);
    cache.storeCachedResponse(networkAnswer(page, "<html/>"), get(page));
    ASSERT_TRUE(cache.cachedResponseForRequest(get(page)));
    EXPECT_EQ(cache.cachedResponseForRequest(get(page))->data, "<html/>");
    cache.removeCachedResponseForRequest(get(page));
    EXPECT_EQ(cache.cachedResponseForRequest(get(page)), std::nullopt);

    // An image stored with a cookie-bound cache rule comes back without the stored headers.
    const std::string image = "http://images.test/x.gif?q=1";
    platform::HttpHeaders headers;
    headers.set("Cache-Control", "private, no-cache=\"set-cookie\"");
    headers.set("Set-Cookie", "a=b");
    cache.storeCachedResponse(networkAnswer(image, "GIF89a"), get(image));
    // Storing again for the same request replaces the first answer. The log line about the cache
    // rule, checked below, can only come from this second copy, as the first had no headers.
    cache.storeCachedResponse(networkAnswer(image, "GIF89a", headers), get(image));
    platform::LogCapture log;
    const auto answer = cache.cachedResponseForRequest(get(image));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->data, "GIF89a");
    EXPECT_TRUE(answer->response.allHeaderFields.empty());
    // Neither stored answer had a Content-Type, so this type comes from the ending of the path,
    // again without its query.
    EXPECT_EQ(answer->response.mimeType, "image/gif");
    EXPECT_TRUE(log.contains("Getting \"no-cache=\"set-cookie\" in response"));
    EXPECT_TRUE(log.contains("[WEBVIEW_CACHE_STATE] file found in cache for request " + image));
}

TEST_F(SubstitutionCacheTest, AScaledImageIsMadeFromTheUnscaledFileOnDisk) {
    const std::string original = "http://images.test/big/a5001.jpg";
    // What follows "/zlimage" is the unscaled image's address without its scheme, so
    // "//images.test/big/a5001.jpg" stands for the original above. The number in "maxD_40" is the
    // size asked for, seen below as a width of 40 pixels.
    const std::string scaled = "http://scaler.test/maxD_40/zlimage//images.test/big/a5001.jpg";
    writeFile(*ZLDocumentManager().getFilePathFor(original, std::string("a5001.jpg")), sampleImage("a5001.jpg"));

    const auto answer = cache.cachedResponseForRequest(get(scaled + "?w=1"));
    ASSERT_TRUE(answer);
    // The header is read from the bytes themselves, which are PNG although both the URL and the
    // answer's MIME type say JPEG.
    const auto header = platform::Image::readHeader(answer->data);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->mimeType, "image/png");
    EXPECT_EQ(header->pixelSize.width, 40);
    EXPECT_EQ(answer->response.mimeType, "image/jpeg");  // named after the URL, as pages expect
    // The scaled picture is also written to the documents folder, under the scaled URL without the
    // "?w=1" of the request, byte for byte as answered.
    EXPECT_EQ(platform::readFile(*ZLDocumentManager().getFilePathFor(scaled, std::string("a5001.jpg"))), answer->data);
}

TEST_F(SubstitutionCacheTest, AScaledImageWithoutItsUnscaledFileIsDownloadedForTheNextRequest) {
    const std::string original = server->domainURL() + "apps/40374/images/a5002.jpg";
    const std::string scaled = "http://scaler.test/maxD_30/zlimage" + original.substr(original.find(':') + 1);

    // The first request finds nothing and gets no answer, but it queues the download of the
    // unscaled image. Waiting for the queue makes the file check below independent of timing.
    EXPECT_EQ(cache.cachedResponseForRequest(get(scaled)), std::nullopt);
    cache.opQueue()->waitUntilAllOperationsAreFinished();

    EXPECT_EQ(platform::readFile(*ZLDocumentManager().getFilePathFor(original, std::string("a5002.jpg"))),
              sampleImage("a5002.jpg"));
    // The same request again: now the unscaled file is on disk, and the scaled picture is made
    // from it on the spot.
    const auto answer = cache.cachedResponseForRequest(get(scaled));
    ASSERT_TRUE(answer);
    EXPECT_EQ(platform::Image::readHeader(answer->data)->pixelSize.width, 30);

    // An error page is never kept as the unscaled image.
    const std::string missing = server->domainURL() + "apps/40374/images/none.jpg";
    EXPECT_EQ(cache.cachedResponseForRequest(get("http://scaler.test/maxD_30/zlimage" + missing.substr(missing.find(':') + 1))),
              std::nullopt);
    // The empty answer alone proves little, as a first request gets none in any case. Only after
    // the queue has run dry does the absent file show that the error page was dropped.
    cache.opQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(platform::fileExists(*ZLDocumentManager().getFilePathFor(missing, std::string("none.jpg"))));
}

TEST_F(SubstitutionCacheTest, ScaledImageNamesThatLeaveTheirFolderAreRefused) {
    const std::string documents = ZVCache::sharedCache().getRootPath() + "/40374/document";
    // Percent-encoding hides the slashes: "..%2F..%2Fescape.jpg" looks like one path segment and
    // decodes to "../../escape.jpg". The name "a%2Fb.jpg" climbs nowhere but is refused too, so a
    // decoded name may not contain a slash at all.
    for (const char* name : {"..%2F..%2Fescape.jpg", "%2F%2Fetc%2Fx.png", "a%2Fb.jpg", "%2e%2e%2F%2e%2e%2Fx.png"}) {
        SCOPED_TRACE(name);
        // A new capture for each name, so that every one has to log its own refusal.
        platform::LogCapture log;
        EXPECT_EQ(cache.cachedResponseForRequest(get(std::string("http://scaler.test/maxD_30/zlimage//127.0.0.1:1/") + name)),
                  std::nullopt);
        EXPECT_TRUE(log.contains("refused scaled image name"));
    }
    // A download queued in spite of the refusal gets its chance to write before the folders are
    // checked.
    cache.opQueue()->waitUntilAllOperationsAreFinished();
    // From the documents folder, two steps up lead to the root:
    // root/40374/document/../../escape.jpg is root/escape.jpg.
    EXPECT_FALSE(platform::fileExists(ZVCache::sharedCache().getRootPath() + "/escape.jpg"));
    // The folder may never have been made, and iterating over a missing one throws. If it exists,
    // each entry in it is reported as a failure by its path.
    if (std::filesystem::exists(documents))
        for (const auto& file : std::filesystem::directory_iterator(documents)) ADD_FAILURE() << file.path();
}

}  // namespace
