// What the operator sees when the server cannot start: one log line naming the file, the
// line and the key, and exit code 2 (systemd does not restart a unit for a bad config in a loop
// without it being logged).

#include <gtest/gtest.h>

#include "integration.hpp"

namespace durnak::testing {
namespace {

TEST(Startup, AConfigurationErrorNamesTheFileTheLineAndTheKey)
{
    const struct {
        const char* text;
        std::string expected;  // after "<file>:"
    } cases[] = {
        {"[server]\nport = 9090\nweb_prot = 8080\n", "3: unknown setting 'web_prot'"},
        {"# durnak\n\nbackup_keep = 0\n", "3: backup_keep: expected a whole number"},
        {"metrics_allow = 127.0.0.1, yerel\n", "1: metrics_allow: not an address or network: 'yerel'"},
    };
    for (const auto& c : cases) {
        ConfigFile config(c.text);
        try {
            ServerProcess server(withArgs({"--config", config.path()}));
            ADD_FAILURE() << "started with " << c.text;
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("exited with code 2"), std::string::npos) << what;
            EXPECT_NE(what.find("error: configuration error: " + config.path() + ":" + c.expected), std::string::npos)
                << what;
            // One line for the one event.
            const auto at = what.find("configuration error");
            EXPECT_EQ(what.find('\n', at), what.rfind('\n')) << what;
        }
    }
}

} // namespace
} // namespace durnak::testing
