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

#include "log.hpp"

namespace durnak::server {
namespace {

// What one warning looks like on stderr of a fresh process, with stderr as a journal stream
// or as a plain file.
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
        logWarning("disk\nfull");
        logError("second");
        ::_exit(0);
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
    EXPECT_EQ(loggedBy(true), "<4>warn: disk full\n<3>error: second\n");
    const std::regex plain(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z warn: disk full\n)"
                           R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z error: second\n)");
    const std::string text = loggedBy(false);
    EXPECT_TRUE(std::regex_match(text, plain)) << text;
}

} // namespace
} // namespace durnak::server
