#pragma once
// A template screen on top of the stack whose page sends favourites commands, a small content
// model (an article under the second of two sub-category branches among them), recorded
// analytics clients and, for the server mode, the sample server.

#include "templates/commands/commands_fixture.h"

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "engagement/analytics_fixture.h"
#include "platform/Values.h"
#include "support/SamplePublication.h"
#include "templates/ZVFavoritesBridgeHandlers.h"

#include <memory>
#include <string>
#include <vector>

namespace favtest {

using platform::Json;

inline Json article(const std::string& id, const std::string& cid) {
    return Json{{"item_id", id}, {"category_id", cid}, {"item_title", "Title " + id}, {"category_title", "Cat " + cid}};
}

// Categories 1 (article 12, sub-categories 2 empty and 3 with article 31) and 4 (article 40).
inline Json content() {
    return Json::array({Json{{"cid", 1},
                             {"1", Json::array({article("12", "1")})},
                             {"subcats", Json::array({Json{{"cid", 2}, {"2", Json::array()}},
                                                      Json{{"cid", 3}, {"3", Json::array({article("31", "3")})}}})}},
                        Json{{"cid", 4}, {"4", Json::array({article("40", "4")})}}});
}

class FavouritesTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        installFavoritesBridgeHandlers();
        clients = std::make_shared<analyticstest::RecordingClients>();
        ZVAnalyticsClients::install(std::shared_ptr<OmnitureClient>(clients, clients.get()),
                                    std::shared_ptr<FlurryClient>(clients, clients.get()));
        ZVDataSourceManager::sharedInstance().setDataSource(content());
        setDeviceMode(true);
    }
    void TearDown() override {
        if (server) server->stop();
        CommandsTest::TearDown();
    }

    static void setDeviceMode(bool on) {
        setSettings(Json{{"enableFavICloudStorage", on ? "true" : "false"}, {"reqTimeout", 2}});
    }
    // The sample server and its publication's content (article 5001 among it).
    void startServer() {
        zvtest::startSampleServer(server);
        ZVDataSourceManager::sharedInstance().setDataSource(server->publication().contentObject());
        setDeviceMode(false);
    }

    // The item ids of the stored list, in order.
    static std::vector<std::string> listIds() {
        std::vector<std::string> ids;
        if (auto list = ZVViewController::getFavItemsList())
            for (const Json& entry : *list) ids.push_back(platform::textOf(entry["item_id"]));
        return ids;
    }
    static Json tags() { return ZVViewController::getTagsInfo().value_or(Json::object()); }

    // The scripts the page ran since the last call.
    std::vector<std::string> answers() {
        const auto& all = screen->page->scriptHistory();
        std::vector<std::string> fresh(all.begin() + static_cast<long>(seen), all.end());
        seen = all.size();
        return fresh;
    }
    // Waits (in virtual time, serving the loop) until the page ran a new script.
    std::vector<std::string> waitForAnswers(double seconds = 10) {
        const size_t before = seen;
        loop->runUntil([&] { return screen->page->scriptHistory().size() > before; }, seconds);
        return answers();
    }
    // The favourite events sent so far: "name operation".
    std::vector<analyticstest::Call> waitForEvents(size_t count) {
        loop->runUntil(
            [&] {
                auto calls = clients->take();
                events.insert(events.end(), calls.begin(), calls.end());
                return events.size() >= count;
            },
            10);
        return events;
    }

    std::shared_ptr<analyticstest::RecordingClients> clients;
    std::vector<analyticstest::Call> events;
    std::unique_ptr<sampleserver::SampleServer> server;
    size_t seen = 0;
};

}  // namespace favtest
