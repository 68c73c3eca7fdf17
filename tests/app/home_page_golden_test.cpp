// The home page the program writes is pinned byte for byte, for the sample publication and a
// generated one: from an empty home folder, from the cache that run left, and from that cache
// damaged. Only what differs between installs and runs is masked: the device id (made per
// install) and the local server's address (a free port per run).
//
// ZV_REGENERATE_GOLDEN=1 writes the pinned pages anew; ZV_READER=PATH compares another build of
// the program against them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include "ProgramRun.h"
#include "PublicationGenerator.h"
#include "SampleServer.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "support/SamplePublication.h"

namespace {

namespace fs = std::filesystem;

std::string program() {
    const char* other = std::getenv("ZV_READER");
    return other && *other ? other : apptest::kProgram;
}

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The page with the server's address and the install's device id masked.
std::string masked(const std::string& html, const std::string& serverRoot) {
    std::string page = replaced(html, serverRoot, "http://SERVER");
    std::smatch id;
    if (std::regex_search(page, id, std::regex("oIP\\.oDeviceId ='([0-9A-Za-z-]+)'")))
        page = replaced(page, id[1].str(), "DEVICE-ID");
    return page;
}

// Every file of the cache's content folder cut to half its length, and the cache status stamps
// turned into text that is no JSON.
void damageCache(const std::string& home) {
    for (const auto& entry : fs::recursive_directory_iterator(home + "/caches")) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        if (path.find("/JSON Data/") != std::string::npos) {
            fs::resize_file(entry.path(), entry.file_size() / 2);
        } else if (path.find("/TimeStamp/") != std::string::npos) {
            std::ofstream(path, std::ios::trunc) << "{\"tab5\": [";
        }
    }
}

class HomePageGolden : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(program())) GTEST_SKIP() << "program not built: " << program();
    }

    // Cold, warm and damaged launches of `publication`, each page against its pinned copy
    // `home-<name>-<launch>.html`.
    void expectPinnedPages(const std::string& name, sampleserver::Publication publication) {
        sampleserver::SampleServer server(std::move(publication));
        server.setLogRequests(false);
        std::string error;
        ASSERT_TRUE(server.start(0, &error)) << error;
        const std::string home = scratch.path() + "/" + name;
        // A damaged cache is read as missing: its launch fetches everything again and its page is
        // the cold launch's.
        struct Launch {
            const char* name;
            std::function<void()> before;
            const char* pinned;
        };
        const Launch launches[] = {
            {"cold", [] {}, "cold"}, {"warm", [] {}, "warm"}, {"damaged", [&] { damageCache(home); }, "cold"}};
        for (const auto& launch : launches) {
            SCOPED_TRACE(std::string(name) + ", " + launch.name + " launch");
            launch.before();
            fs::remove(home + "/home.html");
            const apptest::ProgramRun run = apptest::runCommand(
                program() + " --headless --home '" + home + "' --server " + server.domainURL() + " --time-limit 60",
                scratch.path() + "/stderr.txt");
            ASSERT_EQ(run.status, 0) << run.out << run.log;
            const auto html = platform::readFile(home + "/home.html");
            ASSERT_TRUE(html) << run.out;
            const std::string page = masked(*html, server.rootURL());
            EXPECT_EQ(page.find("DEVICE-ID"), page.find("oIP.oDeviceId ='") + 16) << "the device id is found";
            const std::string pinned = std::string(ZV_TEST_FIXTURES) + "/home-" + name + "-" + launch.pinned + ".html";
            if (std::getenv("ZV_REGENERATE_GOLDEN") && std::string_view(launch.name) == launch.pinned) {
                ASSERT_TRUE(platform::writeFileAtomically(pinned, page)) << pinned;
                continue;
            }
            const auto expected = platform::readFile(pinned);
            ASSERT_TRUE(expected) << "no pinned page " << pinned << " (ZV_REGENERATE_GOLDEN=1 writes it)";
            // Compared as text of its own so that a difference shows where it starts, not the
            // whole page.
            const auto differs = std::mismatch(page.begin(), page.end(), expected->begin(), expected->end());
            const size_t at = static_cast<size_t>(differs.first - page.begin());
            EXPECT_TRUE(page == *expected) << "the page differs from " << pinned << " at byte " << at << ":\n  now:    "
                                           << page.substr(at > 80 ? at - 80 : 0, 200) << "\n  pinned: "
                                           << expected->substr(at > 80 ? at - 80 : 0, 200);
        }
    }

    platform::TemporaryHome scratch;
};

TEST_F(HomePageGolden, TheSamplePublication) { expectPinnedPages("sample", zvtest::samplePublication()); }

TEST_F(HomePageGolden, AGeneratedPublication) {
    expectPinnedPages("generated", sampleserver::PublicationGenerator(zvtest::samplePublication()).generate(6, 5));
}

}  // namespace
