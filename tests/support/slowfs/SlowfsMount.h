// slowfs for a C++ test: a folder served through it for as long as the object lives, its
// commands carried out before send() returns, its counters read and waited for.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace slowfs {

namespace fs = std::filesystem;

inline bool fuseUsable() {
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

inline bool mounted(const fs::path& point) {
    std::ifstream mounts("/proc/mounts");
    std::string device, where, rest;
    while (mounts >> device >> where && std::getline(mounts, rest))
        if (where == point.string()) return true;
    return false;
}

inline std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Mount {
  public:
    // Mounts `source` at `point` (both existing folders) with the given slowfs options, its
    // control FIFO and counters in `work`. ok() tells whether it is mounted; error() why not.
    Mount(const std::string& binary, const fs::path& source, const fs::path& point,
          const fs::path& work, std::vector<std::string> options = {})
        : point_(point), control_(work / "control"), stats_(work / "stats") {
        std::vector<std::string> args{binary, "--control", control_.string(), "--stats",
                                      stats_.string()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(source.string());
        args.push_back(point.string());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errors = (work / "slowfs-stderr").string();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            pid_ = -1;
            error_ = std::string("cannot start slowfs: ") + std::strerror(failed);
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        while (!mounted(point_) && std::chrono::steady_clock::now() - start < kPatience) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                error_ = "slowfs ended before mounting: " + contents(errors);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!mounted(point_)) error_ = "slowfs did not mount: " + contents(errors);
    }

    ~Mount() { stop(); }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Ends slowfs (which unmounts on SIGTERM); true when the mount is gone.
    bool stop() {
        if (pid_ <= 0) return !mounted(point_);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return !mounted(point_);
    }

    std::map<std::string, long long> counters() const {
        std::map<std::string, long long> out;
        std::istringstream in(contents(stats_));
        std::string name;
        long long value;
        while (in >> name >> value) out[name] = value;
        return out;
    }
    long long counter(const std::string& name) const {
        const auto c = counters();
        const auto it = c.find(name);
        return it == c.end() ? -1 : it->second;
    }

    // Waits (a few seconds at most) until a counter meets the condition; whether it did.
    bool waitFor(const std::string& name, const std::function<bool(long long)>& condition) const {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (condition(counter(name))) return true;
            if (std::chrono::steady_clock::now() - start > kPatience) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Sends a command and waits until slowfs has carried it out; whether it did.
    bool send(const std::string& line) const {
        const long long before = counter("commands");
        const int fd = ::open(control_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const std::string text = line + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        ::close(fd);
        return written && waitFor("commands", [&](long long n) { return n > before; });
    }

  private:
    static constexpr auto kPatience = std::chrono::seconds(10);
    fs::path point_, control_, stats_;
    pid_t pid_ = -1;
    std::string error_;
};

}  // namespace slowfs
