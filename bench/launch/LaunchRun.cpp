#include "LaunchRun.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "platform/FileUtil.h"

extern char** environ;

namespace bench {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string ReaderRun::lastLine() const {
    size_t end = output.find_last_not_of("\r\n \t");
    if (end == std::string::npos) return "";
    size_t begin = output.rfind('\n', end);
    return output.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
}

int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

std::string makeTempFolder(const std::string& label) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("zv-bench-" + label + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

void removeFolder(const std::string& folder) {
    if (!folder.empty()) platform::removePath(folder);
}

ReaderRun runReader(const std::string& readerPath, const std::string& home, const std::string& serverBase,
                    std::chrono::seconds timeout) {
    // The output goes to a file beside the home folder, not into it: the home folder is what
    // the next run finds.
    return runProgram({readerPath, "--headless", "--home", home, "--server", serverBase}, home + ".out", timeout,
                      "\ncontent: ");
}

namespace {

// Starts args[0] with its standard output and error in `outputPath`; false (with the reason in
// run.output) when it cannot start.
bool spawnProgram(std::vector<std::string>& args, const std::string& outputPath, pid_t* pid, ReaderRun& run) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const int spawned = posix_spawn(pid, args.at(0).c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.output = "cannot start " + args.at(0) + ": " + std::strerror(spawned);
        return false;
    }
    run.started = true;
    return true;
}

// The high-water mark of the resident set of `pid`'s own memory ("VmHWM"), 0 when unreadable.
long residentHighWaterKiB(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buffer[n] = '\0';
    const char* line = std::strstr(buffer, "\nVmHWM:");
    return line ? std::strtol(line + 7, nullptr, 10) : 0;
}

// Waits for `pid` until it ends or `until` answers true (checked every 100 µs) or `timeout`
// passes; true when it ended. Its exit code, CPU time and peak memory go to `run`.
//
// The peak is read from /proc while the program runs, not taken from the kernel's accounting of
// the finished child: a spawned child shares the benchmark's memory until it starts the program,
// and that accounting keeps the larger of the two, so it reports the benchmark's own size (the
// server and its generated content) for a small program.
bool waitForProgram(pid_t pid, Clock::time_point start, std::chrono::seconds timeout, ReaderRun& run,
                    const std::function<bool()>& until = {}) {
    int status = 0;
    rusage usage{};
    for (unsigned turn = 0;; ++turn) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return false;
        // The high-water mark only grows: a look every millisecond misses only what the
        // program's last millisecond adds, as it ends.
        if (turn % 10 == 0) run.peakKiB = std::max(run.peakKiB, residentHighWaterKiB(pid));
        if ((until && until()) || Clock::now() - start > timeout) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    run.seconds = seconds(Clock::now() - start);
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return true;
}

// Reads what `fd` holds beyond what `seen` has; true once `marker` is in it.
bool outputHolds(int fd, std::string& seen, const std::string& marker) {
    char buffer[65536];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) seen.append(buffer, size_t(n));
    return seen.find(marker) != std::string::npos;
}

}  // namespace

ReaderRun runProgram(std::vector<std::string> args, const std::string& outputPath, std::chrono::seconds timeout,
                     const std::string& marker) {
    ReaderRun run;
    pid_t pid = 0;
    // Made before the start, so that the output can be read as it grows.
    ::unlink(outputPath.c_str());
    const int output = marker.empty() ? -1 : ::open(outputPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    std::string seen;
    const auto start = Clock::now();
    if (!spawnProgram(args, outputPath, &pid, run)) {
        if (output >= 0) ::close(output);
        return run;
    }
    auto watch = [&] {
        if (run.homePageSeconds < 0 && outputHolds(output, seen, marker))
            run.homePageSeconds = seconds(Clock::now() - start);
        return false;
    };
    const bool ended = waitForProgram(pid, start, timeout, run, marker.empty() ? std::function<bool()>() : watch);
    if (output >= 0) {
        if (ended) watch();
        ::close(output);
    }
    if (!ended) {
        run.timedOut = true;
        kill(pid, SIGKILL);
        waitForProgram(pid, start, std::chrono::seconds(60), run);
        run.exitCode = -1;
    }
    run.output = platform::readFile(outputPath).value_or("");
    if (run.timedOut) run.output += "\n(stopped after " + std::to_string(timeout.count()) + " s)";
    ::unlink(outputPath.c_str());
    return run;
}

ReaderRun runWindowUntilFirstPaint(const std::string& readerPath, const std::string& home,
                                   const std::string& serverBase, std::chrono::seconds timeout) {
    static const std::string kDrawn = "[WINDOW] home page drawn";
    std::vector<std::string> args = {readerPath, "--home", home, "--server", serverBase};
    const std::string outputPath = home + ".window.out";
    ReaderRun run;
    // Made empty before the start, so that nothing of an earlier run is read as this one's.
    ::unlink(outputPath.c_str());
    int output = ::open(outputPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t pid = 0;
    const auto start = Clock::now();
    if (!spawnProgram(args, outputPath, &pid, run)) {
        if (output >= 0) ::close(output);
        return run;
    }
    // The output is read as it grows; the line may come in pieces.
    std::string seen;
    double drawnAt = -1;
    auto drawn = [&] {
        if (!outputHolds(output, seen, kDrawn)) return false;
        drawnAt = seconds(Clock::now() - start);
        return true;
    };
    const bool ended = waitForProgram(pid, start, timeout, run, drawn);
    if (!ended) {
        // Drawn or out of time: the program ends as it does when its window is closed.
        kill(pid, SIGTERM);
        if (!waitForProgram(pid, Clock::now(), std::chrono::seconds(10), run)) {
            kill(pid, SIGKILL);
            waitForProgram(pid, Clock::now(), std::chrono::seconds(60), run);
        }
    }
    if (output >= 0) ::close(output);
    run.output = platform::readFile(outputPath).value_or("");
    ::unlink(outputPath.c_str());
    run.timedOut = !ended && drawnAt < 0;
    if (drawnAt >= 0) {
        run.seconds = drawnAt;
        run.exitCode = 0;
    } else if (ended) {
        run.output += "\n(ended before a page was drawn)";
        run.exitCode = run.exitCode == 0 ? 1 : run.exitCode;
    }
    return run;
}

std::vector<std::string> filesReadDuring(const std::vector<std::string>& folders, const std::function<void()>& run) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    const int notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notices < 0) {
        run();
        return files;
    }
    std::map<int, std::string> watched;
    auto watch = [&](const std::string& folder) {
        const int wd = ::inotify_add_watch(notices, folder.c_str(), IN_ACCESS | IN_CREATE | IN_ONLYDIR);
        if (wd >= 0) watched[wd] = folder;
    };
    for (const auto& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        watch(folder);
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec)) watch(it->path().string());
    }
    std::set<std::string> known;
    auto drain = [&] {
        alignas(inotify_event) char buffer[65536];
        for (ssize_t n; (n = ::read(notices, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                at += sizeof(inotify_event) + event->len;
                const auto folder = watched.find(event->wd);
                if (folder == watched.end() || event->len == 0) continue;
                const std::string path = folder->second + "/" + event->name;
                if (event->mask & IN_ISDIR) {
                    if (event->mask & IN_CREATE) watch(path);  // a folder made meanwhile
                } else if ((event->mask & IN_ACCESS) && known.insert(path).second) {
                    files.push_back(path);
                }
            }
        }
    };
    std::atomic<bool> running{true};
    std::thread reader([&] {
        while (running) {
            drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    run();
    running = false;
    reader.join();
    drain();
    ::close(notices);
    return files;
}

RequestSchedule probeSchedule(sampleserver::SampleServer& server, const std::string& readerPath,
                              const std::string& home, int delayMs, std::chrono::seconds timeout, ReaderRun* run) {
    server.clearRequests();
    server.clearRouteKnobs();
    server.addRouteKnob({.path = "/*", .delayMs = delayMs});

    // For each request: the first look that saw it arrive and the first that saw it answered.
    constexpr size_t kUnseen = static_cast<size_t>(-1);
    std::vector<size_t> arrivedAt, answeredAt;
    size_t concurrency = 1;
    std::atomic<bool> running{true};
    auto look = [&](size_t index) {
        auto records = server.requests();
        arrivedAt.resize(records.size(), kUnseen);
        answeredAt.resize(records.size(), kUnseen);
        size_t pending = 0;
        for (size_t k = 0; k < records.size(); ++k) {
            if (arrivedAt[k] == kUnseen) arrivedAt[k] = index;
            bool answered = records[k].status != 0 || records[k].dropped;
            if (answered && answeredAt[k] == kUnseen) answeredAt[k] = index;
            pending += !answered;
        }
        concurrency = std::max(concurrency, pending);
    };
    std::thread watcher([&] {
        for (size_t index = 0; running; ++index) {
            look(index);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    *run = runReader(readerPath, home, server.domainURL(), timeout);
    running = false;
    watcher.join();
    server.clearRouteKnobs();

    RequestSchedule schedule;
    schedule.requests = server.requests();
    schedule.concurrency = concurrency;
    const size_t n = schedule.requests.size();
    arrivedAt.resize(n, kUnseen);
    answeredAt.resize(n, kUnseen);
    schedule.after.resize(n);
    // A request that was already answered at the look where another was first seen is taken as
    // one the other waited for; every answer is held back by `delayMs`, so requests sent together
    // are seen pending together.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < i; ++j)
            if (answeredAt[j] != kUnseen && answeredAt[j] <= arrivedAt[i]) schedule.after[i].push_back(j);
    return schedule;
}

}  // namespace bench
