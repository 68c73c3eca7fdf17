// zelvo-reader: answers --version and --help at once, and opens the reader (the module
// zelvo-reader.so beside the program, which holds everything else) for any other command line.
//
// The reader links some fifty libraries (HTTP with its TLS, ICU, the databases, the file and
// bus services); the dynamic loader maps and relocates all of them, which costs many times what
// the two answers need. This program links the C library only (the little of the C++ runtime it
// uses is linked in), and the module's libraries are loaded when the module is opened.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "Options.h"
#include "Run.h"
#include "platform/ProgramFolder.h"
#include "platform/TerminationSignals.h"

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
    // Opening the module takes a while (its libraries are loaded then): a request to end that
    // comes meanwhile waits until the reader's handling is in place, and is handled then.
    platform::holdTerminationSignals();
    // Global: the window module, opened later by the reader, takes the platform and the
    // subsystems from it.
    const platform::ModuleEntry reader = platform::moduleEntryBesideProgram(ZV_READER_MODULE, RTLD_LAZY | RTLD_GLOBAL,
                                                                            "zvReaderMain");
    if (!reader.function) {
        if (reader.opened) std::fprintf(stderr, "zelvo-reader: %s is not the reader's module\n", reader.path.c_str());
        else std::fprintf(stderr, "zelvo-reader: cannot open the reader %s: %s\n", reader.path.c_str(), reader.reason.c_str());
        return 1;
    }
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(reader.function);
    return entry(argc, argv);
}
