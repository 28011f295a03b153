#pragma once

// A receiver written in Python (an SMTP sink, a webhook receiver) as a child process on a
// loopback port: it gets the port and a folder, prints "ready" once it listens, and leaves
// each thing it receives as one JSON file in the folder. Stopped with the object.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace durnak::testing {

inline std::uint16_t freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

inline std::filesystem::path freshFolder(const std::string& name)
{
    static int counter = 0;
    auto dir = std::filesystem::path(::testing::TempDir()) /
               (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class ScriptSink {
public:
    using Clock = std::chrono::steady_clock;

    // Runs `script` with the port, the folder for the received things and `extraArgs`.
    ScriptSink(const char* script, std::uint16_t port, std::filesystem::path folder,
               std::vector<std::string> extraArgs = {})
        : folder_(std::move(folder))
    {
        const auto scriptPath = folder_ / "sink.py";
        std::ofstream(scriptPath) << script;
        const auto ready = folder_ / "ready.txt";
        std::vector<std::string> args = {"python3", scriptPath.string(), std::to_string(port), received().string()};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::filesystem::create_directories(received());
        std::fflush(nullptr);  // nothing buffered may be written twice by the child
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            std::FILE* out = std::freopen(ready.c_str(), "w", stdout);
            (void)out;
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv("/usr/bin/python3", argv.data());
            ::_exit(127);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            std::ifstream in(ready);
            std::string word;
            if (in >> word && word == "ready") return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error("the receiver script did not start (are its Python modules installed?)");
    }
    ~ScriptSink()
    {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ScriptSink(const ScriptSink&) = delete;
    ScriptSink& operator=(const ScriptSink&) = delete;

    // What was received so far, oldest first (by file name); waits until there are at least
    // `count` or `limit` has passed.
    std::vector<boost::json::object> waitForRecords(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const auto deadline = Clock::now() + limit;
        while (true) {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::directory_iterator(received()))
                if (e.path().extension() == ".json") files.push_back(e.path());
            if (files.size() >= count || Clock::now() > deadline) {
                std::sort(files.begin(), files.end());
                std::vector<boost::json::object> records;
                for (const auto& f : files) {
                    std::ifstream in(f);
                    std::stringstream text;
                    text << in.rdbuf();
                    records.push_back(boost::json::parse(text.str()).as_object());
                }
                return records;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

private:
    std::filesystem::path received() const { return folder_ / "received"; }

    std::filesystem::path folder_;
    pid_t pid_ = -1;
};

} // namespace durnak::testing
