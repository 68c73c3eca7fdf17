#include "ReaderProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/Crypto.h"
#include "platform/FileUtil.h"

namespace hostile {

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(ZV_BINARY_DIR) + "/zelvo-reader";

// The child's environment: ours, with the sanitizer's memory bound added when it has one.
std::vector<std::string> childEnvironment(unsigned long long memoryBytes) {
    std::vector<std::string> environment;
    std::string sanitizerOptions;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (text.rfind("ASAN_OPTIONS=", 0) == 0) sanitizerOptions = text.substr(13);
        else environment.push_back(text);
    }
    if (kAddressSanitizer) {
        if (!sanitizerOptions.empty()) sanitizerOptions += ":";
        sanitizerOptions += "hard_rss_limit_mb=" + std::to_string(memoryBytes >> 20);
    }
    if (!sanitizerOptions.empty()) environment.push_back("ASAN_OPTIONS=" + sanitizerOptions);
    return environment;
}

// Waits for the child to end, at most `ms`; true when it ended (it is then reaped into *status,
// with what it used into *usage).
bool waitForChild(pid_t pid, int ms, int* status, rusage* usage) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd ready{pidfd, POLLIN, 0};
        const int n = ::poll(&ready, 1, ms);
        ::close(pidfd);
        if (n <= 0) return false;
    }
    return ::wait4(pid, status, 0, usage) == pid;
}

}  // namespace

namespace {

// Starts the reader with its standard output and error in files of `scratchDir`; answers its
// process id (or -1) and when it began.
pid_t startReader(const std::vector<std::string>& args, const std::string& scratchDir, unsigned long long memoryBytes,
                  std::chrono::steady_clock::time_point* began) {
    fs::create_directories(scratchDir);
    const std::string outPath = scratchDir + "/stdout.txt";
    const std::string errPath = scratchDir + "/stderr.txt";
    // Everything the child needs is made before the fork: between fork and exec only plain
    // system calls are safe in a process with threads (the servers').
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& arg : argv) cargv.push_back(arg.data());
    cargv.push_back(nullptr);
    std::vector<std::string> environment = childEnvironment(memoryBytes);
    std::vector<char*> cenv;
    for (auto& entry : environment) cenv.push_back(entry.data());
    cenv.push_back(nullptr);
    const rlimit memory{memoryBytes, memoryBytes};

    *began = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!kAddressSanitizer) ::setrlimit(RLIMIT_AS, &memory);
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    return pid;
}

// Fills in how the process ended, what it used and what it wrote.
void recordEnd(ReaderRun& run, int status, const rusage& usage, const std::string& scratchDir,
               std::chrono::steady_clock::time_point began) {
    run.peakResidentBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = platform::readFile(scratchDir + "/stdout.txt").value_or("");
    run.log = platform::readFile(scratchDir + "/stderr.txt").value_or("");
}

// Whether the process of /proc/<pid> `proc` holds `signal` (its status's "SigBlk" mask) as the
// program does on purpose. A thread is made with every signal blocked for an instant (the
// sanitizer's runtime makes one before the program's first step, which then runs with nothing
// blocked): a mask that blocks even SIGSEGV is that instant, not the program's hold.
bool holdsSignal(const std::string& proc, int signal) {
    const std::string text = platform::readFile(proc + "/status").value_or("");
    const size_t at = text.find("SigBlk:");
    if (at == std::string::npos) return false;
    const unsigned long long mask = std::strtoull(text.c_str() + at + 7, nullptr, 16);
    const auto blocks = [mask](int which) { return ((mask >> (which - 1)) & 1) != 0; };
    return blocks(signal) && !blocks(SIGSEGV);
}

// The processor time a process has run, user and system, from its /proc folder (0 when unread).
double processorSeconds(const std::string& proc) {
    const std::string text = platform::readFile(proc + "/stat").value_or("");
    // The fields after the command name, which ends at the last ')': state is the 3rd field,
    // utime and stime the 14th and 15th.
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(text.substr(end + 1));
    std::string field;
    unsigned long long ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index)
        if (index >= 14) ticks += std::strtoull(field.c_str(), nullptr, 10);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    return perSecond > 0 ? double(ticks) / double(perSecond) : 0;
}

// How the wait for the moment of the signal ended.
enum class Reached { Moment, Ended, Outlived };
// Waits for the moment; when the child ended first, *status and *usage are filled in.
using AwaitMoment = std::function<Reached(pid_t pid, std::chrono::steady_clock::time_point began, int* status, rusage* usage)>;

// Starts the reader and waits for the moment; then sends `signal` and waits for its end, at most
// `endSeconds`. A run that outlives either wait is killed.
SignalledRun runSignalled(const std::vector<std::string>& args, const std::string& scratchDir, unsigned long long memoryBytes,
                          const AwaitMoment& awaitMoment, int signal, double endSeconds) {
    SignalledRun run;
    std::chrono::steady_clock::time_point began;
    const pid_t pid = startReader(args, scratchDir, memoryBytes, &began);
    if (pid < 0) return run;
    int status = 0;
    rusage usage{};
    const Reached reached = awaitMoment(pid, began, &status, &usage);
    bool ended = reached == Reached::Ended;
    if (reached == Reached::Moment) {
        run.signalled = true;
        ::kill(pid, signal);
        const auto signalledAt = std::chrono::steady_clock::now();
        const auto deadline = signalledAt + std::chrono::duration<double>(endSeconds);
        // The machine's load is read every 10 ms of the wait: a burst of other programs' work
        // (page engines starting side by side) that the load average reads only later shows here.
        double stretches = 0;
        int samples = 0;
        for (;;) {
            stretches += machineStretchNow(pid);
            ++samples;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            if ((ended = waitForChild(pid, static_cast<int>(std::min<long long>(left.count(), 10)), &status, &usage))) break;
        }
        run.secondsToEnd = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalledAt).count();
        run.stretchDuringEnd = std::max(1.0, stretches / samples);
    }
    if (!ended) {
        run.killedByUs = true;
        ::kill(pid, SIGKILL);
        ::wait4(pid, &status, 0, &usage);
    }
    recordEnd(run, status, usage, scratchDir, began);
    return run;
}

// The cores this process may run on.
double usableCores() {
    double cores = static_cast<double>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    cpu_set_t usable;
    if (::sched_getaffinity(0, sizeof usable, &usable) == 0) cores = std::max(1, CPU_COUNT(&usable));
    return cores;
}

}  // namespace

double machineStretchNow(pid_t leftOut) {
    const double cores = usableCores();
    // The fourth field of /proc/loadavg: the threads that can run at this moment (this one among them).
    double ready = 0;
    if (const auto text = platform::readFile("/proc/loadavg")) {
        const size_t field = text->find(' ', text->find(' ', text->find(' ') + 1) + 1);
        if (field != std::string::npos) ready = std::max(0.0, std::atof(text->c_str() + field + 1) - 1);
    }
    // Less those of the process left out: its own end is what is measured, not a load on it.
    if (leftOut > 0) {
        std::error_code error;
        const std::string tasks = "/proc/" + std::to_string(leftOut) + "/task";
        for (auto it = fs::directory_iterator(tasks, error); !error && it != fs::directory_iterator(); it.increment(error)) {
            const std::string stat = platform::readFile(it->path().string() + "/stat").value_or("");
            const size_t end = stat.rfind(')');
            if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'R') ready -= 1;
        }
    }
    return std::max(1.0, ready / cores);
}

double loadStretch() {
    const double cores = usableCores();
    double load[1] = {0};
    const double busy = ::getloadavg(load, 1) == 1 ? load[0] : 0;
    return std::max({1.0, busy / cores, machineStretchNow()});
}

ReaderRun runReader(const std::vector<std::string>& args, const std::string& scratchDir, double wallSeconds,
                    unsigned long long memoryBytes) {
    return runReaderUntil(args, scratchDir, wallSeconds, nullptr, 0, 0, memoryBytes);
}

SignalledRun runReaderUntil(const std::vector<std::string>& args, const std::string& scratchDir, double wallSeconds,
                            const std::function<bool(const std::string& out, const std::string& log)>& moment,
                            int signal, double endSeconds, unsigned long long memoryBytes) {
    const auto awaitMoment = [&](pid_t pid, std::chrono::steady_clock::time_point began, int* status, rusage* usage) {
        const auto deadline = began + std::chrono::duration<double>(wallSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (moment) {
                const std::string out = platform::readFile(scratchDir + "/stdout.txt").value_or("");
                const std::string log = platform::readFile(scratchDir + "/stderr.txt").value_or("");
                if (moment(out, log)) return Reached::Moment;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (waitForChild(pid, moment ? 20 : static_cast<int>(std::max<long long>(left.count(), 1)), status, usage))
                return Reached::Ended;
        }
        return Reached::Outlived;
    };
    return runSignalled(args, scratchDir, memoryBytes, awaitMoment, signal, endSeconds);
}

SignalledRun runReaderSignalledAfter(const std::vector<std::string>& args, const std::string& scratchDir, double afterSeconds,
                                     int signal, double endSeconds, unsigned long long memoryBytes) {
    const auto awaitMoment = [&](pid_t pid, std::chrono::steady_clock::time_point, int* status, rusage* usage) {
        // The moment counts from the program's own first step: until the child has become the
        // program it is a copy of this test program, and until the loader has handed it over no
        // program can handle a signal. Its first step is to hold `signal`; a program that holds
        // nothing counts as started once it has run 50 ms on a processor after the child became
        // it (counted in processor time: on a busy machine the child may wait for a processor
        // far longer than that before its first step), or 1 s when it is built with
        // AddressSanitizer, whose runtime starts before the program's first step.
        std::error_code error;
        const fs::path program = fs::canonical(kProgram, error);
        const std::string proc = "/proc/" + std::to_string(pid);
        const auto forked = std::chrono::steady_clock::now();
        while (fs::read_symlink(proc + "/exe", error) != program && std::chrono::steady_clock::now() - forked < std::chrono::seconds(10))
            if (waitForChild(pid, 1, status, usage)) return Reached::Ended;
        const auto became = std::chrono::steady_clock::now();
        while (!holdsSignal(proc, signal) && processorSeconds(proc) < (kAddressSanitizer ? 1.0 : 0.05) &&
               std::chrono::steady_clock::now() - became < std::chrono::seconds(10))
            if (waitForChild(pid, 1, status, usage)) return Reached::Ended;
        const auto started = std::chrono::steady_clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            started + std::chrono::duration<double>(afterSeconds) - std::chrono::steady_clock::now());
        return waitForChild(pid, static_cast<int>(std::max<long long>(left.count(), 0)), status, usage) ? Reached::Ended
                                                                                                       : Reached::Moment;
    };
    return runSignalled(args, scratchDir, memoryBytes, awaitMoment, signal, endSeconds);
}

std::vector<std::string> listFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return files;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string folderFingerprint(const std::string& folder, const std::string& skipped) {
    std::string listing;
    for (const auto& file : listFiles(folder)) {
        if (!skipped.empty() && file.find(skipped) != std::string::npos) continue;
        listing += file + " " + platform::md5Hex(platform::readFile(folder + "/" + file).value_or("")) + "\n";
    }
    return listing;
}

}  // namespace hostile
