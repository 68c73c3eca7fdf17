#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zelvo-reader %s\n", ZV_VERSION);
            return 0;
        }
    }
    std::printf("usage: zelvo-reader [--help] [--version]\n");
    return 0;
}
