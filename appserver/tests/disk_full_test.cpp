// A full disk under a running server, made with a file-size limit on the server process
// (RLIMIT_FSIZE through prlimit): writes past it fail with EFBIG as on a full file system.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "domain_fixture.hpp"

namespace durnak::testing {
namespace {

using protocol::Value;

void limitFileSize(pid_t pid, rlim_t bytes)
{
    rlimit limit{};
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, nullptr, &limit), 0);
    limit.rlim_cur = bytes;
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
}

TEST(DiskFull, OrdersFailInTurkishStoreNothingAndGoThroughOnceThereIsSpace)
{
    const std::string db = seededDatabaseCopy();
    ServerProcess server(withDatabase(db));
    const std::uint16_t port = server.port();
    const Value session = protocol::toValue(demoSession());
    TestClient client(port);
    rememberToken(port, 3, client.hello(signedInHello(port, 3)));
    auto add = [&](std::int32_t stokno) {
        return client.call("TServerMethods1.SepetEkle2",
                           {session, Value(kDemoCustomer), Value(stokno), Value(""), Value(""), Value(2.0),
                            Value(20.0), Value(1.0), Value(0.0), Value(3), Value(0), Value(0.0), Value(0.0),
                            Value(0.0)});
    };
    auto order = [&](const std::string& note) {
        return client.call("TServerMethods1.SiparisKaydet",
                           {session, Value(kDemoCustomer), Value(2), Value(1), Value(note), Value(3), Value(1)});
    };
    add(5);
    add(6);
    const long long orders = queryInt(db, "SELECT COUNT(*) FROM orders");
    const long long lines = queryInt(db, "SELECT COUNT(*) FROM order_lines");

    limitFileSize(server.pid(), 1);  // no write gets past the first byte of any file
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            order("disk dolu");
            ADD_FAILURE() << "the order was acknowledged on a full disk";
        } catch (const protocol::ServerError& e) {
            EXPECT_NE(std::string(e.what()).find("veritabanına yazamıyor (disk dolu olabilir)"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_THROW(add(7), protocol::ServerError);
    // Reads still work while nothing can be written.
    EXPECT_NO_THROW(client.call("TServerMethods1.SepetVer2", {Value(kDemoCustomer)}));

    limitFileSize(server.pid(), RLIM_INFINITY);
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM orders"), orders);
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM order_lines"), lines);
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM basket WHERE carino = " + std::to_string(kDemoCustomer)), 2);

    EXPECT_EQ(order("yer açıldı").back(), Value(true));
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM orders WHERE customer_note = 'yer açıldı'"), 1);
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id"
                           " WHERE o.customer_note = 'yer açıldı'"),
              2);
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
    EXPECT_EQ(server.stop(), 0);
}

} // namespace
} // namespace durnak::testing
