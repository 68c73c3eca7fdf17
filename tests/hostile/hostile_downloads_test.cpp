// The built reader's headless launch against a server whose pictures are not pictures or never
// end, against addresses that cannot work, and over what a killed run left: nothing false is kept
// (and what was refused is asked for again), picture transfers stay within their memory, a launch
// that cannot go on says why at once, the leftovers of a killed run go, and a bundle past its
// bounds leaves nothing.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <zlib.h>

#include "HostileServer.h"
#include "SampleServerTest.h"
#include "ReaderProcess.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/ui/Image.h"
#include "support/SamplePublication.h"
#include "support/ZipBundles.h"

namespace {

namespace fs = std::filesystem;
using hostile::HostileRoute;
using hostile::Misbehaviour;


std::string picturesRoute() { return "/6.0/apps/" + zvtest::samplePublication().netId + "/images/*"; }

// The count of the summary line ("…, 46 images cached; …"); -1 when there is none.
int imagesCached(const std::string& out) {
    std::smatch match;
    static const std::regex line("([0-9]+) images cached");
    return std::regex_search(out, match, line) ? std::stoi(match[1]) : -1;
}

// The pictures of the cache (category and article pictures, and those among the ads), and the
// files of the picture folders that are no picture.
struct Pictures {
    size_t pictures = 0;
    size_t others = 0;
};

Pictures picturesOnDisk(const std::string& home) {
    Pictures found;
    const std::string cache = home + "/caches/ZVCache/";
    for (const auto& file : hostile::listFiles(cache)) {
        const bool pictureFolder = file.find("/SplashImage/") != std::string::npos || file.find("/Kelmora/") != std::string::npos;
        if (!pictureFolder && file.find("/Ads/") == std::string::npos) continue;
        if (file.ends_with("DefaultSplashImage.png")) continue;
        if (platform::Image::readHeader(platform::readFile(cache + file).value_or(""))) ++found.pictures;
        else if (pictureFolder) ++found.others;
    }
    return found;
}

// A whole grey PNG of `width` x `height` pixels, all black: small as a file (its rows deflate to
// almost nothing), enormous once decoded.
std::string hugePng(uint32_t width, uint32_t height) {
    const auto bigEndian = [](std::string& out, uint32_t value) {
        for (int shift : {24, 16, 8, 0}) out += static_cast<char>((value >> shift) & 0xff);
    };
    const auto chunk = [&bigEndian](std::string& out, const std::string& kindAndData) {
        bigEndian(out, static_cast<uint32_t>(kindAndData.size() - 4));
        out += kindAndData;
        bigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(kindAndData.data()),
                                                   static_cast<uInt>(kindAndData.size()))));
    };
    std::string header = "IHDR";
    bigEndian(header, width);
    bigEndian(header, height);
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    const std::string row(width + 1, '\0');  // filter byte 0 and the row's pixels
    std::string deflated;
    std::vector<char> buffer(1 << 16);
    for (uint32_t y = 0; y < height; ++y) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        stream.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            deflated.append(buffer.data(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, header);
    chunk(png, "IDAT" + deflated);
    chunk(png, "IEND");
    return png;
}

// A port of 127.0.0.1 on which nothing listens (bound, then let go).
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

class HostileDownloads : public hostile::SampleServerTest {
protected:
    // Built with the sanitizers the reader runs two to three times slower: its time limit and the
    // wait for its end grow with it.
    hostile::ReaderRun launch(const std::string& label, int timeLimit = 30, const std::string& server = "") {
        const int limit = hostile::kAddressSanitizer ? 3 * timeLimit : timeLimit;
        return hostile::runReader({"--headless", "--home", home(), "--server", server.empty() ? server_->domainURL() : server,
                                   "--time-limit", std::to_string(limit)},
                                  scratch_.path() + "/" + label, limit + 5 + hostile::kSanitizerSeconds);
    }
    std::string home() const { return scratch_.path() + "/home"; }
    size_t pictureRequests() const {
        size_t count = 0;
        for (const auto& request : server_->requests())
            if (request.path.find("/images/") != std::string::npos) ++count;
        return count;
    }

};

// Every article and category picture answered with what the reader does not keep: a page in
// place of the picture, and a whole PNG of 30000x30000 pixels (far more than the reader draws,
// though its file is small). Nothing of it is kept or counted, each is told in the words table's
// words, and the next launch asks for them again.
TEST_F(HostileDownloads, PicturesTheReaderDoesNotKeepAreNotKeptNorCountedAreToldAndAreAskedForAgain) {
    const struct {
        const char* label;
        std::string body;
        const char* type;
        const char* told;
    } cases[] = {
        {"page", "<html><body><h1>503 Service Unavailable</h1></body></html>", "image/jpeg",
         "The picture: the server answered with an HTML page."},
        {"huge", hugePng(30000, 30000), "image/png", "The picture: the answer is too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(home());
        server_->setRoute(HostileRoute{picturesRoute(), Misbehaviour::Text, c.body, c.type});
        const auto first = launch(std::string(c.label) + "-refused");
        ASSERT_EQ(first.exitCode, 0) << first.out << first.log.substr(0, 4000);
        ASSERT_GT(server_->hits(), 0) << "no picture was asked for";
        const Pictures kept = picturesOnDisk(home());
        EXPECT_EQ(kept.pictures, 0u) << "a refused picture was kept";
        EXPECT_EQ(kept.others, 0u) << "a page was kept as a picture";
        EXPECT_EQ(imagesCached(first.out), 0) << first.out;
        EXPECT_NE(first.log.find(std::string("[NETWORK_STATE] picture refused for URL - ")), std::string::npos);
        EXPECT_NE(first.log.find(c.told), std::string::npos) << first.log.substr(0, 4000);

        // The server is honest again: what was refused is fetched, and counted once it is on disk.
        server_->setRoute(std::nullopt);
        const size_t before = pictureRequests();
        const auto second = launch(std::string(c.label) + "-honest");
        ASSERT_EQ(second.exitCode, 0) << second.out;
        EXPECT_GT(pictureRequests(), before) << "the refused pictures were not asked for again";
        const Pictures now = picturesOnDisk(home());
        EXPECT_GT(now.pictures, 0u);
        EXPECT_EQ(now.others, 0u);
        EXPECT_EQ(imagesCached(second.out), static_cast<int>(now.pictures)) << second.out;
    }
}

TEST_F(HostileDownloads, EndlessPicturesTogetherStayWithinTheirMemory) {
    server_->setRoute(HostileRoute{picturesRoute(), Misbehaviour::Endless, "", "image/jpeg"});
    const auto run = launch("endless", 60);
    EXPECT_FALSE(run.killedByUs) << run.out;
    EXPECT_EQ(run.signal, 0) << run.out << run.log.substr(0, 4000);
    // Two rounds of the four under way together at least (a run built with the sanitizers reads
    // each to its bound slowly enough that it reaches its home page after two).
    EXPECT_GE(server_->hits(), 8) << "too few pictures were asked for to show anything";
    // Each picture may hold up to 64 MiB; the ones under way together at most 256 MiB. What the
    // rest of the reader holds comes on top.
    EXPECT_LT(run.peakResidentBytes, hostile::residentBoundOf(640LL << 20)) << run.out;
}

TEST_F(HostileDownloads, ALaunchThatCannotGoOnSaysWhyAtOnce) {
    const std::string root = server_->domainURL().substr(0, server_->domainURL().size() - std::string("6.0/").size());
    const struct {
        const char* what;
        std::string server;
        std::optional<HostileRoute> route;
        int exitCode;
        std::string said;
    } cases[] = {
        {"a server base without its version", root, std::nullopt, 10, "Wrong server address"},
        {"a sign-in page that may not be opened", server_->domainURL(),
         HostileRoute{"/6.0/settings/getSettings/" + zvtest::samplePublication().netId + "/tablet", Misbehaviour::Text,
                      R"({"conf":{"oAuth":{"url":"file:///etc/passwd"}}})", "application/json", 401},
         10, "Sign-in refused"},
        {"settings answered with a failure report", server_->domainURL(),
         HostileRoute{"/6.0/settings/getSettings/" + zvtest::samplePublication().netId + "/tablet", Misbehaviour::Text,
                      R"({"status":"error","message":"maintenance","data":null})"},
         10, "The app settings: the server answered with an error object."},
        {"a refused connection", "http://127.0.0.1:" + std::to_string(closedPort()) + "/6.0/", std::nullopt, 5,
         "server unreachable"},
        {"a cache status answered 500", server_->domainURL(),
         HostileRoute{"/6.0/cache/cacheStatus/" + zvtest::samplePublication().netId, Misbehaviour::Text, "{}",
                      "application/json", 500},
         10, "The cache status: HTTP status 500."},
        {"a cache status answered with an error object", server_->domainURL(),
         HostileRoute{"/6.0/cache/cacheStatus/" + zvtest::samplePublication().netId, Misbehaviour::Text,
                      R"({"error":"no such publication"})", "application/json"},
         10, "The cache status: the server answered with an error object."},
        {"content answered 500", server_->domainURL(),
         HostileRoute{"/6.0/getjson/jsonObject/" + zvtest::samplePublication().netId + "*", Misbehaviour::Text, "{}",
                      "application/json", 500},
         10, "The content: HTTP status 500."},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server_->setRoute(c.route);
        platform::removePath(home());
        const auto run = launch("case" + std::to_string(index++), 60, c.server);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.log.substr(0, 4000);
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Slow connection"), std::string::npos) << run.out;
        // Long before the launch timer's 40 s.
        EXPECT_LT(run.seconds, 15) << run.out;
    }
}

TEST_F(HostileDownloads, WhatAKilledRunLeftIsGoneAfterTheNextLaunch) {
    ASSERT_EQ(launch("first").exitCode, 0);
    const std::string cache = home() + "/caches/ZVCache";
    std::vector<std::string> leftovers = {home() + "/support/UserDefaults.json.tmp.Ab12Cd"};
    for (const auto& file : hostile::listFiles(cache)) {
        if (file.ends_with("performance.csv")) leftovers.push_back(cache + "/" + file + ".tmp.xY12zQ");
        if (file.ends_with(".css")) leftovers.push_back(cache + "/" + file + ".unzip.Q9w8E7");
    }
    for (const auto& entry : fs::recursive_directory_iterator(cache))
        if (entry.is_directory() && entry.path().filename() == "document")
            leftovers.push_back(entry.path().string() + "/report.pdf.part.part-x1Y2z3");
    ASSERT_GE(leftovers.size(), 3u);
    for (const auto& path : leftovers) ASSERT_TRUE(platform::writeFileAtomically(path, "cut short")) << path;

    const auto run = launch("second");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    for (const auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
}

TEST_F(HostileDownloads, ACachedNamesListThatNamesNoTemplateDoesNotStopTheStart) {
    ASSERT_EQ(launch("first").exitCode, 0);
    // Each names list of the home, list and article pages: well-formed, 50,000 arrays deep.
    std::string deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    for (int i = 0; i < 50000; ++i) deep += "<array>";
    deep += "<string>home.html</string>";
    for (int i = 0; i < 50000; ++i) deep += "</array>";
    deep += "\n</plist>\n";
    int lists = 0;
    for (const auto& file : hostile::listFiles(home() + "/caches/ZVCache")) {
        for (const char* name : {"/CategoryName", "/ArticlesName", "/ArticleName"}) {
            if (!file.ends_with(name)) continue;
            ASSERT_TRUE(platform::writeFileAtomically(home() + "/caches/ZVCache/" + file, deep));
            ++lists;
        }
    }
    ASSERT_EQ(lists, 3);
    const auto online = launch("online");
    EXPECT_EQ(online.exitCode, 0) << online.out << online.log.substr(0, 4000);
    // Offline: the same server address, nothing answering.
    server_->stop();
    const auto offline = launch("offline");
    EXPECT_EQ(offline.exitCode, 0) << offline.out << offline.log.substr(0, 4000);
}

// A common bundle past its bounds (50,000 entries; one that unpacks to a thousand times its size) is refused as it is unpacked: the launch goes on to its home page at once,
// names the refusal (no slow connection), and the home holds nothing of the bundle, neither after
// that launch nor after the next.
TEST_F(HostileDownloads, ABundlePastItsBoundsIsRefusedAndLeavesNothing) {
    const std::string zip = scratch_.path() + "/bundle.zip";
    int index = 0;
    for (const auto& bundle : testsupport::bundlesPastTheirBounds(zip)) {
        SCOPED_TRACE(bundle.name);
        platform::removePath(zip);
        ASSERT_TRUE(bundle.write());
        server_->setRoute(HostileRoute{"/resources_6.0.x/" + zvtest::samplePublication().netId + "/bundle/common.zip",
                                       Misbehaviour::Text, platform::readFile(zip).value_or(""), "application/zip"});
        platform::removePath(home());
        const auto run = launch("bundle" + std::to_string(index++), 60);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.log.substr(0, 4000);
        ASSERT_GT(server_->hits(), 0) << "the bundle was not asked for";
        const std::string said = run.out + run.log;
        EXPECT_NE(said.find("[PRECACHE_STATE] The bundle: refused, " + bundle.refusal + "."), std::string::npos)
            << said.substr(0, 8000);
        // The user is told too, over the home page, in the same words.
        EXPECT_NE(said.find("[APP_STATE] told over the home page: Unexpected answer: The bundle: refused, " + bundle.refusal + "."),
                  std::string::npos)
            << said.substr(0, 8000);
        EXPECT_EQ(said.find("Slow connection"), std::string::npos) << run.out;
        // Long before the launch timer's 40 s.
        EXPECT_LT(run.seconds, 30) << run.out;
        const auto bundleFiles = [&] {
            std::vector<std::string> found;
            for (const auto& file : hostile::listFiles(home()))
                if (file.find("/many/") != std::string::npos || file.find("/zeros/") != std::string::npos ||
                    file.find("tempFolder") != std::string::npos)
                    found.push_back(file);
            return found;
        };
        EXPECT_EQ(bundleFiles(), std::vector<std::string>{});
        // The next launch, the server honest again, finds nothing of it either.
        server_->setRoute(std::nullopt);
        const auto next = launch("next" + std::to_string(index), 60);
        EXPECT_EQ(next.exitCode, 0) << next.out;
        EXPECT_EQ(bundleFiles(), std::vector<std::string>{});
    }
}

// The design's common bundle answered with an error status or cut short: the launch goes on to its
// home page, and the user is told what failed over it in the failure words, not only the log, and
// what shows in its place (on a first launch nothing was kept).
TEST_F(HostileDownloads, ARefusedCommonBundleIsToldOverTheHomePage) {
    const std::string path = "/resources_6.0.x/" + zvtest::samplePublication().netId + "/bundle/common.zip";
    const struct {
        const char* what;
        HostileRoute route;
        const char* told;
    } cases[] = {
        {"a 500", {path, Misbehaviour::Text, "<html><body>Internal error</body></html>", "text/html", 500},
         "The server failed: The bundle: HTTP status 500."},
        {"cut short", {path, Misbehaviour::Cut}, "The answer broke off: The bundle: the answer broke off before its end."},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server_->setRoute(c.route);
        platform::removePath(home());
        const auto run = launch("refused-bundle" + std::to_string(index++), 60);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.log.substr(0, 4000);
        ASSERT_GT(server_->hits(), 0) << "the bundle was not asked for";
        const std::string said = run.out + run.log;
        EXPECT_NE(said.find(std::string("[APP_STATE] told over the home page: ") + c.told), std::string::npos) << said.substr(0, 8000);
        // A first launch kept nothing from before, and is not told it did.
        EXPECT_NE(said.find(std::string(c.told) + " Nothing was kept from before"), std::string::npos) << said.substr(0, 8000);
        EXPECT_EQ(said.find("kept from before is shown"), std::string::npos) << said.substr(0, 8000);
    }
}

}  // namespace
