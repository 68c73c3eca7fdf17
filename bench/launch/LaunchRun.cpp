#include "LaunchRun.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    return runProgram({readerPath, "--headless", "--home", home, "--server", serverBase}, home + ".out", timeout);
}

ReaderRun runProgram(std::vector<std::string> args, const std::string& outputPath, std::chrono::seconds timeout) {
    ReaderRun run;
    const std::string& readerPath = args.at(0);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t pid = 0;
    auto start = Clock::now();
    int spawned = posix_spawn(&pid, readerPath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.output = "cannot start " + readerPath + ": " + std::strerror(spawned);
        return run;
    }
    run.started = true;

    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (Clock::now() - start > timeout) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    run.seconds = seconds(Clock::now() - start);
    if (!run.timedOut && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.output = platform::readFile(outputPath).value_or("");
    if (run.timedOut) run.output += "\n(stopped after " + std::to_string(timeout.count()) + " s)";
    ::unlink(outputPath.c_str());
    return run;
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
