#pragma once
// The sample publication, read once per test program (header only: the sample server library is
// linked into the test programs, not into the support library).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Publication.h"
#include "SampleServer.h"
#include "ServerOptions.h"
#include "core/ZVConstants.h"

namespace zvtest {

inline const sampleserver::Publication& samplePublication() {
    static const sampleserver::Publication publication = [] {
        std::string error;
        auto loaded = sampleserver::Publication::load(sampleserver::defaultPublicationDir(), &error);
        if (!loaded) ADD_FAILURE() << "sample publication: " << error;
        return loaded.value_or(sampleserver::Publication{});
    }();
    return publication;
}

// Starts a quiet sample server for `publication` on a free port and points the reader's server
// bases (content, resources, push) at it. Call through ASSERT_NO_FATAL_FAILURE.
inline void startSampleServer(std::unique_ptr<sampleserver::SampleServer>& server,
                              const sampleserver::Publication& publication = samplePublication()) {
    server = std::make_unique<sampleserver::SampleServer>(publication);
    server->setLogRequests(false);
    std::string error;
    ASSERT_TRUE(server->start(0, &error)) << error;
    ZVDomainURL = server->domainURL();
    ZVBasePNSURL = server->pnsURL();
    ZVBaseResourceURL = server->resourceURL();
}

}  // namespace zvtest
