/*
 * Starts a durnak-server child process for a test and manages its life. The constructor makes a
 * private temporary folder, picks the database path and builds the argument list. It then forks
 * and execs the binary with stdout and stderr sent to files in that folder, and polls the stdout
 * file until the "listening on" line gives the port; webPort() learns the web port from the same
 * output. stop() is signal(SIGTERM) followed by wait(), which reaps the child once and caches its
 * exit code in exitCode_, after which signal() and wait() do nothing more. The destructor stops
 * the server and deletes the folder.
 */
#include "server_process.hpp"

#include "demo_database.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace durnak::testing {
namespace {

using Clock = std::chrono::steady_clock;
// Upper bound for the server to print its listening line; webPort() uses the same bound for the
// web line.
constexpr auto kReadyTimeout = std::chrono::seconds(30);
// How long wait() lets the process end on its own before it sends SIGKILL.
constexpr auto kStopTimeout = std::chrono::seconds(10);

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string makeTempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the template is copied into a writable,
    // NUL-terminated buffer; the folder is created with mode 0700.
    std::string base = std::filesystem::temp_directory_path().string() + "/durnak-server-XXXXXX";
    std::vector<char> buffer(base.begin(), base.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary folder: " + std::string(std::strerror(errno)));
    return buffer.data();
}

// O_CLOEXEC keeps the descriptor out of programs exec'd from other threads' forks, while the dup2
// copies made in the child do not carry that flag and so stay open across execv.
int openOutput(const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    return fd;
}

// Port from a "listening on <port>" line, 0 while the line is not complete yet.
std::uint16_t parseReadyLine(const std::string& output)
{
    static constexpr std::string_view kMarker = "listening on ";
    auto at = output.find(kMarker);
    if (at == std::string::npos) return 0;
    // A line without its newline may still be growing, so 0 makes the caller read the file again.
    auto end = output.find('\n', at);
    if (end == std::string::npos) return 0;
    // For "listening on 41234\n" the 13-character marker is skipped and digits is "41234"; stoi
    // also accepts trailing text after the digits.
    auto digits = output.substr(at + kMarker.size(), end - at - kMarker.size());
    try {
        int port = std::stoi(digits);
        if (port > 0 && port < 65536) return static_cast<std::uint16_t>(port);
    } catch (const std::exception&) {
    }
    // Unparsable or out-of-range digits end the readiness loop at once instead of waiting for
    // another line.
    throw std::runtime_error("unexpected ready line: " + output.substr(at, end - at));
}

// A normal exit gives its status and a signal death gives 128 plus the signal number (SIGKILL 9
// gives 137, SIGTERM 15 gives 143); anything else gives -1.
int exitCodeOf(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

std::string serverBinaryPath()
{
    return DURNAK_SERVER_BINARY;
}

CertificateFiles makeCertificate(const std::string& folder)
{
    // Paths are wrapped in single quotes for the shell std::system runs; --force lets the tool
    // overwrite existing files, and its stdout is discarded.
    const std::string command = std::string("'") + DURNAK_ADMIN_BINARY + "' tls-cert create --out '" + folder +
                                "' --host localhost,127.0.0.1 --days 2 --force > /dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("durnak-admin tls-cert create failed in " + folder);
    return {folder + "/sunucu.crt", folder + "/sunucu.key"};
}

ServerProcess::ServerProcess(ServerOptions options) : transport_(options.transport)
{
    tempDir_ = makeTempDir();
    // The caller's path wins, then freshDatabase() when testingOnPostgres() holds, otherwise a
    // file inside the temporary folder, which is deleted with it.
    if (!options.dbPath.empty()) dbPath_ = options.dbPath;
    else if (testingOnPostgres()) dbPath_ = freshDatabase();
    else dbPath_ = tempDir_ + "/durnak.db";
    stdoutPath_ = tempDir_ + "/stdout.txt";
    stderrPath_ = tempDir_ + "/stderr.txt";

    const std::string binary = options.binary.empty() ? serverBinaryPath() : options.binary;
    // Both ports are 0 so the kernel chooses free ones; the real ports are learned from the
    // server's output.
    std::vector<std::string> args = {binary,             "--address", "127.0.0.1", "--port",   "0",
                                     "--web-port",       "0",         "--db",        dbPath_};
    if (options.testMethods) args.push_back("--test-methods");
    // Left out whenever options.binary names another binary.
    if (options.createDatabase && options.binary.empty()) args.push_back("--create-db");
    if (transport_ == Transport::Tls) {
        try {
            certificate_ = makeCertificate(tempDir_ + "/tls");
        } catch (...) {
            std::filesystem::remove_all(tempDir_);
            throw;
        }
        args.insert(args.end(), {"--tls-cert", certificate_.certificate, "--tls-key", certificate_.key});
    } else {
        args.push_back("--allow-plain");
    }
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay alive and unchanged until execv.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The -1 markers let the handler close outFd alone when only the second open failed.
    int outFd = -1;
    int errFd = -1;
    try {
        outFd = openOutput(stdoutPath_);
        errFd = openOutput(stderrPath_);
    } catch (...) {
        if (outFd >= 0) ::close(outFd);
        std::filesystem::remove_all(tempDir_);
        throw;
    }

    // Recorded before fork so the child can tell whether the parent already died.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls until exec: the parent may have other threads.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // no orphaned servers when a test run crashes
        // The parent-death signal covers only deaths after prctl; if the parent is already gone,
        // getppid no longer matches and the child quits instead of running unsupervised.
        if (::getppid() != parent) ::_exit(127);
        // A blocked signal mask and ignored dispositions survive execv, so the mask is cleared and
        // SIGTERM and SIGINT are reset; otherwise stop()'s SIGTERM could have no effect.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        // Reached only when execv failed: the text lands in the stderr file, which the
        // constructor's exception quotes, and 127 is the exit code the readiness loop reports.
        static const char kExecFailed[] = "durnak-server could not be started (exec failed)\n";
        [[maybe_unused]] auto n = ::write(STDERR_FILENO, kExecFailed, sizeof kExecFailed - 1);
        ::_exit(127);
    }
    ::close(outFd);
    ::close(errFd);
    // The parent's copies of the descriptors are closed in both cases; a fork failure is checked
    // only afterwards.
    if (pid_ < 0) {
        std::filesystem::remove_all(tempDir_);
        throw std::runtime_error("fork failed: " + std::string(std::strerror(errno)));
    }

    // Polls every 10 ms: a parsed port returns from the constructor, while a malformed ready line,
    // an early exit reaped with WNOHANG, or the deadline breaks out with a message.
    const auto deadline = Clock::now() + kReadyTimeout;
    std::string failure;
    while (true) {
        try {
            port_ = parseReadyLine(readFile(stdoutPath_));
        } catch (const std::exception& e) {
            failure = e.what();
            break;
        }
        if (port_ != 0) return;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exitCode_ = exitCodeOf(status);
            failure = "durnak-server exited with code " + std::to_string(exitCode_) + " before it was ready";
            break;
        }
        if (Clock::now() > deadline) {
            failure = "durnak-server did not get ready in time";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // exitCode_ is still -1 unless the loop reaped an early exit, so a live or unreaped child is
    // killed and reaped here before its folder goes.
    if (exitCode_ < 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exitCode_ = exitCodeOf(status);
    }
    // stderr is read before remove_all deletes the file.
    std::string errors = errorOutput();
    std::filesystem::remove_all(tempDir_);
    throw std::runtime_error(failure + "\nstderr:\n" + errors);
}

ServerProcess::~ServerProcess()
{
    stop();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(tempDir_, ignored);
}

void ServerProcess::signal(int sig)
{
    // Once wait() has reaped the child its pid may belong to another process, so nothing is sent
    // after that.
    if (exitCode_ < 0 && pid_ > 0) ::kill(pid_, sig);
}

int ServerProcess::wait()
{
    // A known exit code is returned again without waiting.
    if (exitCode_ >= 0 || pid_ <= 0) return exitCode_;
    const auto deadline = Clock::now() + kStopTimeout;
    int status = 0;
    while (true) {
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        // A waitpid error other than an interrupted call returns -1 and leaves exitCode_ at -1, so
        // a later call tries again.
        if (r < 0 && errno != EINTR) return exitCode_ = -1;
        // After the grace period SIGKILL ends the process; the blocking waitpid is retried only
        // while interrupted by a signal.
        if (Clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Cached so stop(), wait() and the destructor all report one code.
    exitCode_ = exitCodeOf(status);
    return exitCode_;
}

int ServerProcess::stop()
{
    signal(SIGTERM);
    return wait();
}

// Cached in the mutable webPort_ after the first find; until then stdout is reread every 10 ms for
// up to 30 s. For "web listening on 45001\n" the 17-character marker is skipped and 45001 is
// returned.
std::uint16_t ServerProcess::webPort() const
{
    static constexpr std::string_view kMarker = "web listening on ";
    const auto deadline = Clock::now() + kReadyTimeout;
    while (webPort_ == 0) {
        const std::string output = readFile(stdoutPath_);
        const auto at = output.find(kMarker);
        const auto end = at == std::string::npos ? std::string::npos : output.find('\n', at);
        // The line counts only once its newline is there, as in parseReadyLine.
        if (end != std::string::npos) {
            const int port = std::stoi(output.substr(at + kMarker.size(), end - at - kMarker.size()));
            if (port <= 0 || port > 65535) throw std::runtime_error("unexpected web port line");
            webPort_ = static_cast<std::uint16_t>(port);
            break;
        }
        if (Clock::now() > deadline) throw std::runtime_error("durnak-server did not report its web port");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return webPort_;
}

std::string ServerProcess::errorOutput() const
{
    // Reads the whole file on each call, so repeated calls return everything from the start.
    return readFile(stderrPath_);
}

} // namespace durnak::testing
