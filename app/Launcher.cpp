// zelvo-reader: answers --version and --help at once, and starts the reader (the program beside it,
// which holds everything else) for any other command line, in the same process.
//
// The reader links some eighty libraries (HTTP with its TLS, ICU, the databases, pictures, text
// layout); the dynamic loader maps and relocates all of them before main, which costs many times
// what the two answers need. This program links the C++ runtime only.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Options.h"

namespace {

// The folder of this program, where the build and an installation put the reader.
std::string programFolder() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string program(path, size_t(length));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

int main(int argc, char** argv) {
    // The whole command line is one of the two questions: answered here as the reader answers it.
    // Anything more (another option beside them, a value given to them) is the reader's to judge.
    if (argc == 2) {
        const std::string argument = argv[1];
        if (argument == "--version") {
            std::printf("zelvo-reader %s\n", ZV_VERSION);
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            std::fputs(app::usageText().c_str(), stdout);
            return 0;
        }
    }
    const std::string reader = programFolder() + "/" + ZV_READER_PROGRAM;
    ::execv(reader.c_str(), argv);
    std::fprintf(stderr, "zelvo-reader: cannot start the reader %s: %s\n", reader.c_str(), std::strerror(errno));
    return 1;
}
