#pragma once
// Template screens against the sample server for the generic backend: a quiet sample server and a
// throwaway bundle whose publication id and server bases (content, resources, API) point at it.

#include "templates/screen/screen_fixture.h"

#include "core/content/temporary_bundle.h"
#include "support/SamplePublication.h"

#include <map>
#include <memory>
#include <string>

class GenericServerScreenTest : public ScreenTest {
protected:
    // Starts the server and the bundle; `withPushBase` points the push base at the server too.
    // Call through ASSERT_NO_FATAL_FAILURE.
    void startBackend(bool withPushBase = false) {
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        std::map<std::string, std::string> settings{
            {"netId", "40374"},
            {"ZVDomainURL", server->domainURL()},
            {"ZVBaseResourceURL", server->resourceURL()},
            {"ZVAPIBaseURL", server->apiURL()}};
        if (withPushBase) settings["ZVBasePNSURL"] = server->pnsURL();
        bundle = std::make_unique<TemporaryBundle>(settings);
    }
    void TearDown() override {
        server.reset();
        bundle.reset();
        ScreenTest::TearDown();
    }

    // The URL of an API path of the publication.
    std::string api(const std::string& path) const { return server->apiURL() + "40374" + path; }

    std::unique_ptr<sampleserver::SampleServer> server;
    std::unique_ptr<TemporaryBundle> bundle;
};
