#pragma once
// Runs the built program as a separate process and collects what it wrote and how it ended.

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/FileUtil.h"

namespace apptest {

inline const std::string kProgram = std::string(ZV_BINARY_DIR) + "/zelvo-reader";

struct ProgramRun {
    int status = -1;
    std::string out;  // standard output (with standard error when no file takes it)
    std::string log;  // standard error, when `stderrPath` took it
};

// `command` goes to a shell as it is. Standard error goes to `stderrPath`, or joins standard
// output when that is empty.
inline ProgramRun runCommand(const std::string& command, const std::string& stderrPath = "") {
    ProgramRun r;
    const std::string cmd = command + (stderrPath.empty() ? " 2>&1" : " 2>'" + stderrPath + "'");
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (!stderrPath.empty()) r.log = platform::readFile(stderrPath).value_or("");
    return r;
}

// The built program with `args`.
inline ProgramRun runProgram(const std::string& args, const std::string& stderrPath = "") {
    return runCommand(kProgram + " " + args, stderrPath);
}

}  // namespace apptest
