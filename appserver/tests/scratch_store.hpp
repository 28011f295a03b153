#pragma once

// A store on a throw-away SQLite file with the server's schema, removed afterwards. One file
// per test and process: CTest runs the tests of a program side by side.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include <soci/soci.h>

#include "store/migrations.hpp"
#include "store/store.hpp"

namespace durnak::server::testing {

class ScratchStore {
public:
    explicit ScratchStore(const std::string& prefix)
        : path_(removeDatabase((std::filesystem::path(::testing::TempDir()) /
                                (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                 std::to_string(::getpid()) + ".db"))
                                   .string()))
    {
        soci::session sql(store_.pool());
        applyMigrations(sql, schemaMigrations());
    }
    ~ScratchStore() { removeDatabase(path_); }
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;

    Store& store() { return store_; }

private:
    static std::string removeDatabase(const std::string& path)
    {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
        return path;
    }
    std::string path_;
    Store store_{StoreOptions{path_, 4}};
};

} // namespace durnak::server::testing
