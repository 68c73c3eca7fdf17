#pragma once
// The sample publication, read once per test program (header only: the sample server library is
// linked into the test programs, not into the support library).

#include <gtest/gtest.h>

#include <string>

#include "Publication.h"
#include "ServerOptions.h"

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

}  // namespace zvtest
