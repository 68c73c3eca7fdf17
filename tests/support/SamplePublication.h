#pragma once
// The sample publication, read once per test program, and sample servers that serve it (header
// only: the sample server library is linked into the test programs, not into the support library).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Publication.h"
#include "SampleServer.h"
#include "ServerOptions.h"
#include "core/ZVConstants.h"
#include "platform/Bundle.h"
#include "platform/HttpClient.h"
#include "platform/Values.h"
#include "support/TransferBody.h"

namespace zvtest {

// The sample publication as it is on disk, toolbar pages included.
inline const sampleserver::Publication& samplePublicationWithToolbars() {
    static const sampleserver::Publication publication = [] {
        std::string error;
        auto loaded = sampleserver::Publication::load(sampleserver::defaultPublicationDir(), &error);
        if (!loaded) ADD_FAILURE() << "sample publication: " << error;
        return loaded.value_or(sampleserver::Publication{});
    }();
    return publication;
}

// The sample publication without its toolbar pages. Pages in the tests' web views run no script,
// so a toolbar page would count as rendered only when its load time-out ends; the launches of
// these tests then keep the timing they are written for. Toolbar tests use the one above.
inline const sampleserver::Publication& samplePublication() {
    static const sampleserver::Publication publication = [] {
        sampleserver::Publication withoutToolbars = samplePublicationWithToolbars();
        for (std::string* settings : {&withoutToolbars.tabletSettings, &withoutToolbars.phoneSettings}) {
            auto parsed = platform::parseJson(*settings);
            if (!parsed || !parsed->is_object() || !(*parsed)["includeTemplateTypes"].is_array()) continue;
            platform::Json kinds = platform::Json::array();
            for (const auto& kind : (*parsed)["includeTemplateTypes"])
                if (kind != "toolbars") kinds.push_back(kind);
            (*parsed)["includeTemplateTypes"] = kinds;
            *settings = platform::toJsonText(*parsed);
        }
        withoutToolbars.templates.erase("toolbars");
        withoutToolbars.phoneTemplates.erase("toolbars");
        return withoutToolbars;
    }();
    return publication;
}

// Points the reader's server bases in force (content, resources, push) at `server`.
inline void useSampleServerBases(const sampleserver::SampleServer& server) {
    ZVDomainURL = server.domainURL();
    ZVBasePNSURL = server.pnsURL();
    ZVBaseResourceURL = server.resourceURL();
}

// Starts a quiet sample server for `publication` on a free port and points the reader's server
// bases (content, resources, push) at it. Call through ASSERT_NO_FATAL_FAILURE.
inline void startSampleServer(std::unique_ptr<sampleserver::SampleServer>& server,
                              const sampleserver::Publication& publication = samplePublication()) {
    server = std::make_unique<sampleserver::SampleServer>(publication);
    server->setLogRequests(false);
    std::string error;
    ASSERT_TRUE(server->start(0, &error)) << error;
    useSampleServerBases(*server);
}

// Stops the server startSampleServer started and gives the server bases their build values back.
inline void stopSampleServer(std::unique_ptr<sampleserver::SampleServer>& server) {
    server.reset();
    ZVDomainURL.restoreBuildValue();
    ZVBaseResourceURL.restoreBuildValue();
    ZVBasePNSURL.restoreBuildValue();
}

// Starts a sample server for `publication` (as it is on disk unless given) on a free port and
// leaves the reader's server bases to the test. Call through ASSERT_NO_FATAL_FAILURE.
inline void serveSamplePublication(std::unique_ptr<sampleserver::SampleServer>& server,
                                   const sampleserver::Publication& publication = samplePublicationWithToolbars()) {
    server = std::make_unique<sampleserver::SampleServer>(publication);
    std::string error;
    ASSERT_TRUE(server->start(0, &error)) << error;
}

// Starts a quiet sample server that takes shares: the build's content base (where the share records
// go) and both short-link services point at it, as the bundle's values. Call through
// ASSERT_NO_FATAL_FAILURE; the test gives the bundle back (Bundle::setMainBundlePath("") and
// ZVBuildSetting::reloadAll()).
inline void startShareServer(std::unique_ptr<sampleserver::SampleServer>& server) {
    server = std::make_unique<sampleserver::SampleServer>(samplePublication());
    server->setLogRequests(false);
    std::string error;
    ASSERT_TRUE(server->start(0, &error)) << error;
    platform::Bundle::main().setInfoValue("ZVDomainURL", server->domainURL());
    platform::Bundle::main().setInfoValue("ZVShortLinkHost", server->rootURL());
    platform::Bundle::main().setInfoValue("ZVBitlyAPIBaseURL", server->rootURL());
    ZVBuildSetting::reloadAll();
}

// The share records the server received, in order: "<article>/<channel number>".
inline std::vector<std::string> shareRecords(const sampleserver::SampleServer& server) {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) {
        const std::string marker = "/ajax/recordShare/";
        const size_t at = r.path.find(marker);
        if (at == std::string::npos) continue;
        std::vector<std::string> parts;
        std::stringstream rest(r.path.substr(at + marker.size()));
        for (std::string part; std::getline(rest, part, '/');) parts.push_back(part);
        if (parts.size() >= 3) out.push_back(parts[1] + "/" + parts[2]);
    }
    return out;
}

// A POST of `url`, as the launch asks the server for its pages: the body of a 200 answer; "" and a
// failure naming the URL for any other.
inline std::string post(const std::string& url) {
    platform::UrlRequest request = platform::UrlRequest::withString(url);
    request.httpMethod = "POST";
    const platform::HttpResult result = platform::HttpClient::shared().send(request);
    EXPECT_TRUE(result.ok()) << url;
    EXPECT_EQ(result.statusCode(), 200) << url;
    return result.ok() && result.statusCode() == 200 ? transferBody(result) : std::string();
}

}  // namespace zvtest
