// The reader module's entry: parses the command line, picks the home folder, loads the app bundle
// and runs. The program (app/Launcher.cpp) opens the module and calls it for every command line
// it does not answer itself.
#include <sys/stat.h>
#include <malloc.h>
#include <cstdio>
#include <string>
#include <vector>

#include "Options.h"
#include "Run.h"
#include "core/ZVConstants.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/SearchableIndex.h"
#include "platform/Shutdown.h"
#include "platform/ui/Application.h"

namespace {

// The build identity: what this run will talk to and as what.
void printIdentity(const app::Options& options, const platform::Bundle& bundle) {
    std::string netId = options.netId.value_or(bundle.netId());
    std::string server = options.server.value_or(bundle.infoText("ZVDomainURL"));
    std::printf("zelvo-reader %s\n", ZV_VERSION);
    std::printf("app: %s (%s)\n", bundle.displayName().c_str(), bundle.bundleIdentifier().c_str());
    std::printf("version: %s (%s)\n", bundle.shortVersionString().c_str(), bundle.bundleVersion().c_str());
    std::printf("network id: %s%s\n", netId.c_str(), options.netId ? " (from --net-id)" : "");
    std::printf("device: %s\n", app::deviceKindName(options.device).c_str());
    std::printf("server: %s%s\n", server.c_str(), options.server ? " (from --server)" : "");
    std::printf("home: %s\n", platform::Paths::homeRoot().c_str());
}

// --search: the matches the on-device index holds, one a line (title, kind, identifier).
int printSearchMatches(const std::string& text) {
    platform::SearchableIndex* index = platform::SearchableIndex::defaultSearchableIndex();
    if (!index || !index->isIndexingAvailable()) {
        std::fprintf(stderr, "zelvo-reader: the search index %s cannot be read\n",
                     platform::SearchableIndex::defaultIndexPath().c_str());
        return 1;
    }
    const auto matches = index->search(text);
    for (const auto& match : matches)
        std::printf("%s\t%s\t%s\n", match.title.c_str(), match.contentType.c_str(), match.uniqueIdentifier.c_str());
    std::fprintf(stderr, "zelvo-reader: %zu match%s\n", matches.size(), matches.size() == 1 ? "" : "es");
    return 0;
}

}  // namespace

namespace app {

void removeLeftoverFilesOfEarlierRuns() {
    // Writes cut short by a killed earlier run leave their temporary files behind.
    if (const size_t removed = platform::removeLeftoverTemporaryFiles(platform::Paths::homeRoot()))
        std::fprintf(stderr, "zelvo-reader: removed %zu temporary files left by an earlier run\n", removed);
}

}  // namespace app

extern "C" int zvReaderMain(int argc, char** argv) {
    // A termination request (the desktop's at logout, Ctrl+C) ends the run in order from the very
    // start: one that comes before the loop runs is kept for it.
    platform::installTerminationSignals();
    // Everything the reader writes (its home folder, the cache, the records, the database) is its
    // user's alone: what was read and kept is nobody else's business on a shared machine.
    ::umask(077);
    // Large buffers (picture and document bodies, server answers) go back to the system once
    // freed: with the allocator's sliding threshold they would stay in each worker thread's heap,
    // and a burst of large pictures would hold the memory for the rest of the run.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    app::ParsedOptions parsed = app::parseOptions(arguments);
    if (!parsed.options) {
        std::fprintf(stderr, "zelvo-reader: %s (see --help)\n", parsed.error.c_str());
        return 2;
    }
    const app::Options& options = *parsed.options;
    if (options.help) {
        std::fputs(app::usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("zelvo-reader %s\n", ZV_VERSION);
        return 0;
    }
    if (!options.home.empty()) platform::Paths::setHomeRoot(options.home);
    if (platform::Paths::homeDirectory().empty()) {
        std::fprintf(stderr, "zelvo-reader: cannot use the home folder %s\n", platform::Paths::homeRoot().c_str());
        return 1;
    }
    if (options.headless) app::removeLeftoverFilesOfEarlierRuns();

    const platform::Bundle& bundle = platform::Bundle::main();
    if (bundle.infoDictionaryError()) {
        std::fprintf(stderr, "zelvo-reader: the app bundle at %s is unusable: %s\n", bundle.bundlePath().c_str(),
                     bundle.infoDictionaryError()->localizedDescription().c_str());
        return 1;
    }
    if (options.search) return printSearchMatches(*options.search);
    printIdentity(options, bundle);
    platform::Application::shared().setDeviceKind(options.device == app::DeviceKind::Phone ? platform::DeviceKind::Phone
                                                                                          : platform::DeviceKind::Tablet);
    app::applyToBundle(options);
    const int status = options.headless ? app::runHeadless(options) : app::runWindowed(options);
    // The one end of every run: the queues' work ends while the loop still turns, the shared
    // instances go on this thread, and the process leaves without destroying what is left.
    platform::shutDown(app::kShutdownBoundSeconds);
    platform::leaveProcess(status);
}
