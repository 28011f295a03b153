#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "server_process.hpp"

namespace durnak::testing {
namespace {

// What the server writes on stderr when started with an unknown option, with stderr as a
// journal stream or as a plain file.
std::string loggedBy(bool journal)
{
    const std::string path = ::testing::TempDir() + "durnak-log-" + std::to_string(::getpid()) + ".txt";
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        struct stat st {};
        ::fstat(STDERR_FILENO, &st);
        if (journal) ::setenv("JOURNAL_STREAM", (std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)).c_str(), 1);
        else ::unsetenv("JOURNAL_STREAM");
        // The dealer's clock three hours east of UTC, written as POSIX TZ (no zone files needed).
        ::setenv("TZ", "TRT-3", 1);
        ::execl(serverBinaryPath().c_str(), "durnak-server", "--prot", "1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    std::filesystem::remove(path);
    return text.str();
}

TEST(Log, OneLinePerEventWithItsLevelAndTheJournalsPriorityUnderSystemd)
{
    const std::string line =
        "error: ayar hatası: bilinmeyen seçenek '--prot' (ayarların listesi: durnak-server --help)\n";
    EXPECT_EQ(loggedBy(true), "<3>" + line);
    // Local time with its offset, to the millisecond, as the dealer reads his own clock.
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+03:00 )");
    const std::string text = loggedBy(false);
    ASSERT_GT(text.size(), 30u) << text;
    EXPECT_TRUE(std::regex_match(text.substr(0, 30), stamp)) << text;
    EXPECT_EQ(text.substr(30), line);
}

} // namespace
} // namespace durnak::testing
