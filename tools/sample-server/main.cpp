// sample-server: the local platform server of the reader's tests and demo (see ServerOptions.h).

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "OutsideSite.h"
#include "Publication.h"
#include "PublicationGenerator.h"
#include "SampleServer.h"
#include "ServerOptions.h"

using namespace sampleserver;

// Exits with 2 for a bad command line, 1 when a later step fails, and 0 after help, a finished
// write or a stop by signal.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = parseCommandLine(args, &error);
    if (!options) {
        std::fprintf(stderr, "sample-server: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }

    auto publication = Publication::load(options->publicationDir, &error);
    if (!publication) {
        std::fprintf(stderr, "sample-server: cannot read the publication in %s: %s\n",
                     options->publicationDir.c_str(), error.c_str());
        return 1;
    }
    if (options->generate) {
        auto [categories, articles] = *options->generate;
        *publication = PublicationGenerator(*publication).generate(categories, articles);
    }
    // Runs after generation, which replaces the whole publication, and before saving, so the
    // animation type reaches both a written and a served result.
    if (options->animationType && !publication->setPageAnimationType(*options->animationType)) {
        std::fprintf(stderr, "sample-server: the publication's app settings are no JSON object\n");
        return 1;
    }
    if (options->generate) {
        auto [categories, articles] = *options->generate;
        // With an output directory the run ends after writing; without one, the generated
        // publication is served from memory.
        if (!options->outDir.empty()) {
            if (!publication->save(options->outDir, &error)) {
                std::fprintf(stderr, "sample-server: cannot write %s: %s\n", options->outDir.c_str(), error.c_str());
                return 1;
            }
            std::printf("wrote %d categories of %d articles to %s\n", categories, articles, options->outDir.c_str());
            return 0;
        }
    }

    if (!applyAppSettings(*options, *publication, &error)) {
        std::fprintf(stderr, "sample-server: --app-setting: %s\n", error.c_str());
        return 1;
    }

    // Signals are taken by sigwait below, not by whichever thread happens to run.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask, so it must be set before the servers start. A signal that
    // arrives early stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // The publication is moved away here, so changes to it have to come earlier.
    SampleServer server(std::move(*publication));
    applyKnobs(*options, server);
    if (!server.start(options->port, &error)) {
        std::fprintf(stderr, "sample-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening on %s\n", server.rootURL().c_str());
    // The outside site: on the next port when it is free, else on any.
    OutsideSite outside;
    // For example, port 8080 tries 8081 first; 65535 has no next port and passes 0. If both
    // attempts fail, the main server still runs, without an outside root.
    if (outside.start(server.port() < 65535 ? server.port() + 1 : 0) || outside.start(0)) {
        std::printf("outside site on %s\n", outside.rootURL().c_str());
        server.setOutsideRoot(outside.rootURL());
    }
    // Piped output is usually buffered, so without the flush a waiting process would not see the
    // addresses while sigwait blocks.
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    outside.stop();
    server.stop();
    return 0;
}
