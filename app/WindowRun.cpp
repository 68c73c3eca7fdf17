// PROVISIONAL: the windowed run is being written.
#include <cstdio>

#include "Run.h"

namespace app {

int runWindowed(const Options&) {
    std::fprintf(stderr, "zelvo-reader: this build has no window yet; run with --headless\n");
    return 1;
}

}  // namespace app
