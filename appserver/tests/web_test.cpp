// The web endpoints through the real server: pictures, what-is-my-IP, the setup download,
// the request form up to the admin's approval, and hostile requests.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "domain_fixture.hpp"
#include "durnak/protocol/setup_signature.hpp"
#include "web_test_support.hpp"

namespace durnak::testing {
namespace {

using protocol::Value;

// Returns the first column of the first row of `sql` as raw bytes, opening the database read-only
// so the test never writes to the server's file. The result is an empty string when the statement
// fails to prepare or yields no row.
std::string queryBlob(const std::string& db, const std::string& sql)
{
    sqlite3* handle = nullptr;
    sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string value;
    // The blob is copied only when a row came back, and its length comes from
    // sqlite3_column_bytes, so zero bytes inside JPEG data are kept.
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
    // Finalize and close run whether or not a row came back, so the handles are released on the
    // failure path too.
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return value;
}

// The account record as the sign-in of that workstation with these credentials gets it.
protocol::TSonucBilgisi accountOf(std::uint16_t port, const std::string& computerId, const std::string& user = "",
                                  const std::string& password = "")
{
    // The computer id goes both as the only argument and in the session fields; the last returned
    // value is decoded as the account record, whose FVarmi tells whether the workstation is bound.
    auto values = callMethod(port, "BuyukGetir", {Value(computerId)},
                             {{"computerId", computerId}, {"user", user}, {"password", password}});
    return protocol::fromValue<protocol::TSonucBilgisi>(values.back());
}

// The what-is-my-IP endpoint must echo the caller's loopback address as UTF-8 plain text and
// nothing else.
TEST(Web, WhatIsMyIpAnswersTheCallersAddress)
{
    ServerProcess server;
    const auto reply = httpGet(server.webPort(), "/ip");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "127.0.0.1");
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
}

// Takes the lowest stock number that has a picture and the lowest that has none, so the test
// follows whatever data the demo database is seeded with.
TEST(Web, PictureServiceAnswersTheItemsJpeg)
{
    DemoServer server;
    const long long withPicture = queryInt(server.db, "SELECT MIN(stokno) FROM stock_pictures");
    const long long withoutPicture =
        queryInt(server.db, "SELECT MIN(stokno) FROM stock WHERE stokno NOT IN (SELECT stokno FROM stock_pictures)");
    // ASSERT stops the test when the seed lacks either kind of item, since the requests below
    // would then check nothing.
    ASSERT_GT(withPicture, 0);
    ASSERT_GT(withoutPicture, 0);
    const std::string stored =
        queryBlob(server.db, "SELECT jpeg FROM stock_pictures WHERE stokno = " + std::to_string(withPicture));
    // The client shows only bodies of 1200 bytes and more.
    ASSERT_GE(stored.size(), 1200u);

    // The web answer must equal the stored blob byte for byte, with a content-length that matches
    // its size.
    const auto reply = httpGet(server.process->webPort(), "/resimgoster.ashx?id=" + std::to_string(withPicture));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("content-type"), "image/jpeg");
    EXPECT_EQ(reply.header("content-length"), std::to_string(stored.size()));
    EXPECT_TRUE(reply.body == stored) << "picture bytes differ";
    // The same bytes as the remote call hands out.
    const auto viaCall = callMethod(server.port(), "ResimVer5", {Value(static_cast<std::int32_t>(withPicture)), Value()});
    EXPECT_TRUE(viaCall.back().asStream().bytes == reply.body);

    // The old server's path spelling works as well.
    EXPECT_EQ(httpGet(server.process->webPort(), "/ResimGoster.ashx?id=" + std::to_string(withPicture)).status, 200);

    // An item without a picture gets 404 with an empty body. 2000000000 still fits in 32 bits, so
    // it parses and is answered 404, unlike the 400 for 99999999999 in the hostile-request test.
    const auto none = httpGet(server.process->webPort(), "/resimgoster.ashx?id=" + std::to_string(withoutPicture));
    EXPECT_EQ(none.status, 404);
    EXPECT_TRUE(none.body.empty());
    EXPECT_EQ(httpGet(server.process->webPort(), "/resimgoster.ashx?id=2000000000").status, 404);
}

// Each case is sent as raw bytes, so broken request lines and oversized heads reach the server
// unchanged. The expected codes separate parse refusals (400), unknown names (404), an oversized
// body (413) and a wrong method (405).
TEST(Web, BadRequestsGetAClearRefusalAndTheServerStaysUp)
{
    ServerProcess server;
    const auto port = server.webPort();
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    // A well-formed GET with Connection: close, so httpRaw's read-until-close returns after one
    // answer.
    auto get = [](const std::string& target) {
        return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    };
    // The 9000-byte header pushes the head past 8 KiB. The 200000-byte body is past 64 KiB and is
    // the only case expecting 413.
    const Case cases[] = {
        {"picture without id", get("/resimgoster.ashx"), 400},
        {"picture id not a number", get("/resimgoster.ashx?id=abc"), 400},
        {"picture id negative", get("/resimgoster.ashx?id=-5"), 400},
        {"picture id zero", get("/resimgoster.ashx?id=0"), 400},
        {"picture id past 32 bits", get("/resimgoster.ashx?id=99999999999"), 400},
        {"picture id with trailing text", get("/resimgoster.ashx?id=12;DROP%20TABLE%20stock"), 400},
        {"picture id with NUL", get("/resimgoster.ashx?id=1%00"), 400},
        {"broken escape", get("/resimgoster.ashx?id=%zz"), 400},
        {"dot-dot path", get("/../../etc/passwd"), 400},
        {"encoded dot-dot path", get("/exe/%2e%2e/%2e%2e/etc/passwd"), 400},
        {"backslash path", get("/exe\\..\\secret"), 400},
        {"absolute-form target", get("http://evil/ip"), 400},
        {"unknown path", get("/etc/passwd"), 404},
        {"other published name", get("/exe/other.exe"), 404},
        {"form without computer id", get("/formmailgonder.aspx?carino=0&kullanici=%20"), 400},
        {"form with markup as computer id", get("/formmailgonder.aspx?id=%3Cscript%3E"), 400},
        {"garbage request line", "HELLO THERE\r\n\r\n", 400},
        {"head over 8 KiB", "GET /ip HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n", 400},
        {"body over 64 KiB",
         "POST /formmailgonder.aspx HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 200000\r\n\r\n" +
             std::string(200000, 'a'),
         413},
        {"form posted as another type",
         "POST /formmailgonder.aspx HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: text/plain\r\n"
         "Content-Length: 4\r\n\r\nid=1",
         400},
        {"picture by POST", "POST /resimgoster.ashx?id=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405},
    };
    // Besides the status, no refusal may echo markup back: the body is searched for "<script>",
    // which the markup-as-id case carries. On failure the first 300 raw bytes are printed.
    for (const auto& c : cases) {
        const auto reply = httpRaw(port, c.request);
        EXPECT_EQ(reply.status, c.status) << c.name << "\n" << reply.raw.substr(0, 300);
        EXPECT_EQ(reply.body.find("<script>"), std::string::npos) << c.name;
    }
    // After every case, the web port still answers and the call port still serves, so no request
    // brought the server down.
    EXPECT_EQ(httpGet(port, "/ip").body, "127.0.0.1");
    expectServerAnswers(server.port());
}

// Three pipelined requests go over one socket, and only the last asks for close. Counting
// "HTTP/1.1 200" status lines in the combined reply shows each was answered on that connection.
TEST(Web, KeepAliveServesSeveralRequestsOnOneConnection)
{
    ServerProcess server;
    const std::string one = "GET /ip HTTP/1.1\r\nHost: x\r\n\r\n";
    const auto reply = httpRaw(server.webPort(), one + one + "GET /ip HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::size_t answers = 0;
    // Each search resumes one byte past the previous hit, so every status line is counted once.
    for (auto at = reply.raw.find("HTTP/1.1 200"); at != std::string::npos; at = reply.raw.find("HTTP/1.1 200", at + 1))
        ++answers;
    EXPECT_EQ(answers, 3u);
}

// The download is 404 until a publish succeeds. Publishing refuses an unsigned file and a signed
// one without a version. After a signed, versioned publish, the file, its .sig manifest and the
// root-page link are served.
TEST(Web, SetupDownloadServesThePublishedFileWithItsLengthAndSignature)
{
    const std::string db = seededDatabaseCopy();
    ServerProcess server(withDatabase(db));
    const auto port = server.webPort();
    EXPECT_EQ(httpGet(port, "/exe/DurnakOtoSetup.exe").status, 404);

    // 300 KiB plus 7 bytes of pseudo-random data from seed 7: reproducible, not a round size, and
    // longer than one 64 KiB read buffer of httpRaw.
    std::string setup(300 * 1024 + 7, '\0');
    std::mt19937 random(7);
    for (auto& c : setup) c = static_cast<char>(random());
    const auto path = std::filesystem::path(::testing::TempDir()) / "DurnakOtoSetup-test.exe";
    std::ofstream(path, std::ios::binary) << setup;
    // Unsigned, nothing is published.
    EXPECT_THROW(runAdmin(db, "publish-setup '" + path.string() + "'"), std::runtime_error);
    // Clears keys left by an earlier run, because key creation refuses to overwrite an existing
    // key.
    const auto keys = std::filesystem::path(::testing::TempDir()) / "durnak-setup-keys";
    std::filesystem::remove_all(keys);
    runAdmin("-", "signing-key create --out '" + keys.string() + "'");
    // The private key file must be readable and writable by its owner only, with no group or other
    // bits.
    EXPECT_EQ(std::filesystem::status(keys / "kurulum-imza.key").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // An existing key is never overwritten.
    EXPECT_THROW(runAdmin("-", "signing-key create --out '" + keys.string() + "'"), std::runtime_error);
    // Reads the first whitespace-delimited token of the public key file as the key text.
    std::string publicKey;
    std::ifstream(keys / "kurulum-imza.pub") >> publicKey;
    // Without the version it installs, nothing is published either.
    EXPECT_THROW(runAdmin(db, "publish-setup '" + path.string() + "' --key '" + (keys / "kurulum-imza.key").string() + "'"),
                 std::runtime_error);
    runAdmin(db, "publish-setup '" + path.string() + "' --key '" + (keys / "kurulum-imza.key").string() +
                     "' --version 7");
    // The source file and the keys are deleted before the download, so the bytes served must come
    // from what the server stored at publish time.
    std::filesystem::remove(path);
    std::filesystem::remove_all(keys);

    // Length, type, bytes and the x-setup-size header must all match the published file.
    const auto reply = httpGet(port, "/exe/DurnakOtoSetup.exe");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("content-length"), std::to_string(setup.size()));
    EXPECT_EQ(reply.header("content-type"), "application/octet-stream");
    EXPECT_TRUE(reply.body == setup) << "setup bytes differ";
    EXPECT_EQ(reply.header("x-setup-size"), std::to_string(setup.size()));

    // The .sig body must verify against the public key. Its manifest must carry version 7 and the
    // file name, match the full bytes, and fail on the same bytes minus the first one.
    const auto signature = httpGet(port, "/exe/DurnakOtoSetup.exe.sig");
    EXPECT_EQ(signature.status, 200);
    EXPECT_EQ(signature.header("x-setup-size"), std::to_string(setup.size()));
    const auto manifest = durnak::protocol::verifiedManifest(signature.body, publicKey);
    ASSERT_TRUE(manifest.has_value()) << signature.body;
    EXPECT_EQ(manifest->version, 7);
    EXPECT_EQ(manifest->name, "DurnakOtoSetup.exe");
    EXPECT_TRUE(durnak::protocol::matchesManifest(*manifest, setup));
    EXPECT_FALSE(durnak::protocol::matchesManifest(*manifest, setup.substr(1)));

    // HEAD reports the same length as GET but carries no body.
    const auto head = httpGet(port, "/exe/DurnakOtoSetup.exe", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), std::to_string(setup.size()));
    EXPECT_TRUE(head.body.empty());

    // The root page offers the download once it exists.
    const auto root = httpGet(port, "/");
    // The root page must name the dealer and link to the published setup file.
    EXPECT_EQ(root.status, 200);
    EXPECT_NE(root.body.find("Durnak Otomotiv"), std::string::npos);
    EXPECT_NE(root.body.find("exe/DurnakOtoSetup.exe"), std::string::npos);
}

// Joins the fields as k=v pairs with '&', encoding only the values. std::map orders them by key,
// so the same fields always give the same body. Keys go out unencoded, which holds for the plain
// ASCII names used here.
std::string requestBody(const std::map<std::string, std::string>& fields)
{
    std::string body;
    for (const auto& [k, v] : fields) body += (body.empty() ? "" : "&") + k + "=" + formEncode(v);
    return body;
}

// A request that passes every check, with Turkish letters, a two-line note and matching passwords.
// The bad-field cases change one entry of it.
std::map<std::string, std::string> validRequest(const std::string& computerId)
{
    return {{"id", computerId},        {"firma", "Şahin Oto Yedek Parça Ltd. Şti."},
            {"yetkili", "Ayşe Çelik"}, {"telefon", "+90 (212) 555 01 02"},
            {"sehir", "İzmir"},        {"mail", "ayse@sahinoto.com.tr"},
            {"kullanici", "sahin1"},   {"sifre", "gizli42"},
            {"sifre2", "gizli42"},     {"not", "Depo bilgisayarı\nİkinci satır"}};
}

// The web port caps the connections of one address as the call port does: one caller holding
// many open connections leaves the port to everybody else.
TEST(Web, ConnectionsOfOneAddressBeyondItsCapAreRefused)
{
    // Caps connections per address at 2 through a config file passed on the command line.
    ConfigFile config("max_connections_per_address = 2\n");
    ServerProcess server(withArgs({"--config", config.path()}));
    const auto port = server.webPort();
    const std::string ip = "GET /ip HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    // Two kept connections, each answered once, so the server holds both.
    const auto kept = [&] {
        // Each kept connection sends one request without Connection: close and reads its first
        // answer, so it stays open and counts against 127.0.0.1.
        const int fd = connectLoopback(port);
        const std::string request = "GET /ip HTTP/1.1\r\nHost: localhost\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        EXPECT_GT(::recv(fd, buffer, sizeof buffer, 0), 0);
        return fd;
    };
    int held[2] = {kept(), kept()};
    // A third from the same address gets nothing; another address is served.
    const auto third = httpRaw(port, ip);
    // Status 0 means httpRaw got no parsable HTTP head: the connection was refused before any
    // answer.
    EXPECT_EQ(third.status, 0) << third.raw;
    const auto elsewhere = httpRaw(port, ip, "127.0.0.2");
    EXPECT_EQ(elsewhere.status, 200);
    EXPECT_EQ(elsewhere.body.rfind("127.0.0.2", 0), 0u) << elsewhere.body;
    ::close(held[0]);
    bool served = false;
    for (int attempt = 0; attempt < 200 && !served; ++attempt) {
        served = httpRaw(port, ip).status == 200;
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(served);
    ::close(held[1]);
}

// A workstation without an account gets the form. A valid post stores one pending request and
// queues mail. Only the admin's approval binds the account to the workstation.
TEST(Web, RequestFormStoresARequestThatTheAdminApproves)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string computerId = "WD-NEW-0042";
    EXPECT_FALSE(accountOf(server.port(), computerId).FVarmi);

    // The client's own address: the blank of "kullanici= " arrives as %20.
    const auto form = httpGet(port, "/formmailgonder.aspx?carino=0&kullanici=%20&id=" + computerId);
    // The form carries the computer id from the query string as a field value.
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("Durnak Otomotiv B2B İstek Formu"), std::string::npos);
    EXPECT_NE(form.body.find("value=\"" + computerId + "\""), std::string::npos);

    const auto stored = httpPostForm(port, "/formmailgonder.aspx", requestBody(validRequest(computerId)));
    EXPECT_EQ(stored.status, 200) << stored.body;
    EXPECT_NE(stored.body.find("İsteğiniz alındı"), std::string::npos);
    // Sending again replaces the open request instead of piling up.
    EXPECT_EQ(httpPostForm(port, "/formmailgonder.aspx", requestBody(validRequest(computerId))).status, 200);
    // Two posts leave a single request row but queue two 'istek' mails, one for each post.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM user_requests"), 1);
    // The dealer hears of it by mail, and the password is kept only as a hash.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM mail_outbox WHERE kind = 'istek'"), 2);
    // The typed password must not appear in the stored hash in either lower or upper case.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM user_requests WHERE password_hash LIKE '%GIZLI42%'"
                                  " OR password_hash LIKE '%gizli42%'"),
              0);

    const std::string listed = runAdmin(server.db, "requests");
    EXPECT_NE(listed.find(computerId), std::string::npos) << listed;
    // The user name is listed as "SAHIN1" although "sahin1" was posted, and the account stays
    // unbound until approval.
    EXPECT_NE(listed.find("SAHIN1"), std::string::npos) << listed;
    EXPECT_FALSE(accountOf(server.port(), computerId).FVarmi);

    // Only one request row exists, so the unfiltered SELECT returns its id.
    const long long id = queryInt(server.db, "SELECT id FROM user_requests");
    runAdmin(server.db, "approve-request " + std::to_string(id) + " --carino " + std::to_string(kDemoCustomer));
    // Sign-in with the upper-case credentials now finds an active account with the customer number
    // given to approve-request.
    const auto account = accountOf(server.port(), computerId, "SAHIN1", "GIZLI42");
    EXPECT_TRUE(account.FVarmi);
    EXPECT_EQ(account.FSIFRE, "GIZLI42");
    EXPECT_EQ(account.FCARINO, kDemoCustomer);
    EXPECT_EQ(account.FAKTIF, 1);
    // Approving twice is refused; the bound workstation now gets no form.
    EXPECT_THROW(runAdmin(server.db, "approve-request " + std::to_string(id) + " --carino 1001"), std::runtime_error);
    // A new visit to the form for the now-bound workstation gets the 'zaten tanımlı' notice.
    const auto again = httpGet(port, "/formmailgonder.aspx?carino=0&kullanici=%20&id=" + computerId);
    EXPECT_NE(again.body.find("zaten tanımlı"), std::string::npos);
}

// The password typed into a password-change request is kept as a hash for the dealer's
// approval, which then sets it; it appears in no mail.
TEST(Web, PasswordChangeRequestSetsThePasswordTheDealerApproves)
{
    DemoServer server;
    // Fills the 16 MailGonserCari arguments with empty strings, then sets the computer id,
    // subject, firm, phone, contact, user, new password and mail. The call runs signed in as the
    // demo account.
    const auto requestWith = [&](const std::string& password) {
        std::vector<Value> params(16, Value(""));
        params[0] = Value(kDemoComputerId);
        params[1] = Value("Şifre Değiştirme İsteği");
        params[2] = Value("Demo Oto");
        params[7] = Value("0212 555 01 02");
        params[11] = Value("Ayşe Çelik");
        params[12] = Value("DEMO");
        params[13] = Value(password);
        params[14] = Value("ayse@demo.com.tr");
        return callMethod(server.port(), "MailGonserCari", params,
                          {{"computerId", kDemoComputerId}, {"user", "DEMO"}, {"password", kDemoPassword}});
    };
    // One that could not be typed at sign-in is refused with the reason, and nothing is kept.
    try {
        // "şş" must be refused with the 4-character message; reaching the next line means the
        // server took it.
        requestWith("şş");
        ADD_FAILURE() << "a password of Turkish letters was taken";
    } catch (const protocol::ServerError& e) {
        EXPECT_NE(std::string(e.what()).find("Şifre en az 4 karakter"), std::string::npos) << e.what();
    }
    // The refused call leaves no request row.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM user_requests"), 0);

    requestWith("yeni55");  // letters in capitals, as the sign-in box types them
    // The accepted call stores one pending request of kind 'sifre'.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM user_requests WHERE kind = 'sifre' AND status = 'bekliyor'"),
              1);
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM user_requests WHERE password_hash LIKE '%YENI55%'"
                                  " OR password_hash LIKE '%yeni55%'"),
              0);
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM mail_outbox WHERE kind = 'sifre_istegi'"), 1);
    // The new password appears in neither the stored hash nor any queued mail body, in either
    // case.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM mail_outbox WHERE body LIKE '%YENI55%'"
                                  " OR body LIKE '%yeni55%'"),
              0);
    const std::string listed = runAdmin(server.db, "requests");
    EXPECT_NE(listed.find("şifre değişikliği"), std::string::npos) << listed;

    // Until the dealer approves, the old password holds.
    EXPECT_EQ(accountOf(server.port(), kDemoComputerId, "DEMO", "YENI55").FSIFRE, std::string("\x01"));
    const long long id = queryInt(server.db, "SELECT id FROM user_requests");
    // A password-change approval takes no --carino, unlike the account request above.
    runAdmin(server.db, "approve-request " + std::to_string(id));
    EXPECT_EQ(accountOf(server.port(), kDemoComputerId, "DEMO", "YENI55").FSIFRE, "YENI55");
    // After approval, the old demo password no longer returns itself as FSIFRE.
    EXPECT_NE(accountOf(server.port(), kDemoComputerId, "DEMO", kDemoPassword).FSIFRE, kDemoPassword);
    EXPECT_THROW(runAdmin(server.db, "approve-request " + std::to_string(id)), std::runtime_error);
}

// Each case breaks one field of a valid request while markup sits in yetkili. The reply must be
// 400, carry the class="hata" notice, contain no raw <script>, and never send the password back.
TEST(Web, RequestFormRefusesBadFieldsAndShowsThemEscaped)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string markup = "<script>alert('x')</script>";
    struct Case {
        const char* name;
        std::string field;
        std::string value;
    };
    const Case cases[] = {
        {"firm name missing", "firma", "   "},
        {"e-mail without at sign", "mail", "ayse.sahinoto.com"},
        {"e-mail with a header break", "mail", "a@b.com\r\nBcc: x@y.z"},
        {"passwords differ", "sifre2", "baska"},
        {"user name with Turkish letters", "kullanici", "şahin"},
        {"user name taken", "kullanici", "DEMO"},
        {"phone with letters", "telefon", "bir iki üç"},
        {"firm name with control characters", "firma", std::string("Firma\x01\x02")},
        {"firm name too long", "firma", std::string(300, 'x')},
        {"broken UTF-8", "yetkili", std::string("\xc3\x28")},
    };
    for (const auto& c : cases) {
        auto fields = validRequest("WD-BAD-0001");
        fields["yetkili"] = markup;  // shown again in the form
        fields[c.field] = c.value;
        // When the case itself breaks yetkili, the markup moves to firma, so a field shown again
        // still carries it.
        if (c.field == "yetkili") fields["firma"] = markup;
        const auto reply = httpPostForm(port, "/formmailgonder.aspx", requestBody(fields));
        EXPECT_EQ(reply.status, 400) << c.name;
        EXPECT_EQ(reply.body.find("<script>"), std::string::npos) << c.name;
        EXPECT_NE(reply.body.find("class=\"hata\""), std::string::npos) << c.name;
        EXPECT_EQ(reply.body.find("gizli42"), std::string::npos) << c.name << ": a password was sent back";
    }
    // Markup typed into a valid field is stored as text and comes back escaped.
    auto fields = validRequest("WD-BAD-0001");
    // The bad mail makes the form come back, so the valid yetkili field with markup is shown
    // HTML-escaped, apostrophes as &#39;.
    fields["mail"] = "yanlis";
    fields["yetkili"] = markup;
    const auto reply = httpPostForm(port, "/formmailgonder.aspx", requestBody(fields));
    EXPECT_NE(reply.body.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);

    // A path-like computer id in an otherwise valid post is refused.
    auto badId = validRequest("WD-BAD-0001");
    badId["id"] = "../../x";
    EXPECT_EQ(httpPostForm(port, "/formmailgonder.aspx", requestBody(badId)).status, 400);
    // None of the refused posts stored a request or queued a mail.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM user_requests"), 0);
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM mail_outbox"), 0);
}

} // namespace
} // namespace durnak::testing
