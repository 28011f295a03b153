#include "admin/web_commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <soci/soci.h>

#include "admin/command.hpp"
#include "auth/authenticator.hpp"
#include "durnak/protocol/setup_signature.hpp"
#include "store/accounts.hpp"
#include "store/dialect.hpp"
#include "store/rows.hpp"
#include "store/store.hpp"
#include "web/site.hpp"

namespace durnak::admin {

namespace {

using server::db::WriteTransaction;
using server::db::integer;
using server::db::text;

// The setup program is held in memory to be served; a limit keeps a wrong file out.
constexpr std::size_t kMaxSetupBytes = 512u * 1024 * 1024;

void listRequests(soci::session& sql, bool all)
{
    const int everything = all ? 1 : 0;
    soci::rowset<soci::row> rows =
        (sql.prepare << "SELECT id, status, computer_id, username, company, contact, phone, email, city, created_at,"
                        " COALESCE(note, '') AS note, kind FROM user_requests"
                        " WHERE status = 'bekliyor' OR :all = 1 ORDER BY id",
         soci::use(everything));
    int count = 0;
    for (const auto& r : rows) {
        ++count;
        const char* kind = text(r, "kind") == "sifre" ? "şifre değişikliği" : "yeni kullanıcı";
        std::cout << "#" << integer(r, "id") << "  [" << text(r, "status") << "]  " << kind << "  "
                  << text(r, "created_at") << "\n  bilgisayar: " << text(r, "computer_id")
                  << "\n  kullanıcı:  " << text(r, "username") << "\n  firma:      " << text(r, "company") << " / "
                  << text(r, "contact") << "\n  iletişim:   " << text(r, "phone") << "  " << text(r, "email") << "  "
                  << text(r, "city") << "\n";
        if (!text(r, "note").empty()) std::cout << "  not:        " << text(r, "note") << "\n";
    }
    if (count == 0) std::cout << (all ? "istek yok\n" : "bekleyen istek yok\n");
}

// A password change of a known account: the password the user asked for (its hash) becomes
// the account's, and whoever is signed in with the old one is out.
void approvePasswordChange(soci::session& sql, long long id, long long userId, const std::string& hash)
{
    WriteTransaction tx(sql);
    std::string username;
    sql << "SELECT username FROM users WHERE id = :u", soci::into(username), soci::use(userId);
    if (!sql.got_data()) throw std::runtime_error("kullanıcı artık yok (isteği reddedin)");
    server::store::setPasswordHash(sql, userId, hash);
    const int ended = server::auth::Authenticator::endUserSessions(sql, static_cast<std::int32_t>(userId));
    sql << "UPDATE user_requests SET status = 'onaylandi', decided_at = CURRENT_TIMESTAMP WHERE id = :id",
        soci::use(id);
    tx.commit();
    std::cout << "onaylandı: " << username << " için yeni şifre; kapatılan oturum: " << ended << "\n";
}

void approveRequest(soci::session& sql, long long id, const std::map<std::string, std::string>& options)
{
    {
        std::string kind, status, hash;
        long long userId = 0;
        soci::indicator userInd = soci::i_null;
        sql << "SELECT kind, status, password_hash, user_id FROM user_requests WHERE id = :id", soci::into(kind),
            soci::into(status), soci::into(hash), soci::into(userId, userInd), soci::use(id);
        if (!sql.got_data()) throw std::runtime_error("istek yok: " + std::to_string(id));
        if (kind == "sifre") {
            if (status != "bekliyor") throw std::runtime_error("istek zaten " + status);
            if (userInd != soci::i_ok) throw std::runtime_error("istekte kullanıcı yok: " + std::to_string(id));
            approvePasswordChange(sql, id, userId, hash);
            return;
        }
    }
    const std::string typeText = option(options, "type");
    const int type = typeText.empty() ? 3 : intNumber(typeText, "--type");
    if (type < 1 || type > 4) throw std::runtime_error("--type 1..4 olmalı");
    const std::string carinoText = option(options, "carino"), repText = option(options, "rep");
    const int carino = carinoText.empty() ? 0 : intNumber(carinoText, "--carino");
    const int rep = repText.empty() ? 0 : intNumber(repText, "--rep");
    if (type >= 3 && carino <= 0) throw std::runtime_error("müşteri kullanıcısı için --carino gerekli");
    if (type <= 2 && rep <= 0) throw std::runtime_error("temsilci kullanıcısı için --rep gerekli");

    WriteTransaction tx(sql);
    std::string status, computerId, username, hash, email;
    sql << "SELECT status, computer_id, username, password_hash, email FROM user_requests WHERE id = :id",
        soci::into(status), soci::into(computerId), soci::into(username), soci::into(hash), soci::into(email),
        soci::use(id);
    if (!sql.got_data()) throw std::runtime_error("istek yok: " + std::to_string(id));
    if (status != "bekliyor") throw std::runtime_error("istek zaten " + status);
    if (carino > 0) {
        long long n = 0;
        sql << "SELECT COUNT(*) FROM customers WHERE carino = :c", soci::into(n), soci::use(carino);
        if (!n) throw std::runtime_error("cari yok: " + std::to_string(carino));
    }
    if (rep > 0) {
        long long n = 0;
        sql << "SELECT COUNT(*) FROM sales_reps WHERE id = :r", soci::into(n), soci::use(rep);
        if (!n) throw std::runtime_error("temsilci yok: " + std::to_string(rep));
    }
    if (server::store::userIdNamed(sql, username))
        throw std::runtime_error("kullanıcı adı artık kullanılıyor: " + username + " (isteği reddedin)");

    const long long userId = server::store::addUser(
        sql, {.username = username, .passwordHash = hash, .type = type, .carino = carino, .rep = rep, .email = email});
    server::store::bindWorkstation(sql, computerId, userId);
    sql << "UPDATE user_requests SET status = 'onaylandi', user_id = :u, decided_at = CURRENT_TIMESTAMP"
           " WHERE id = :id",
        soci::use(userId), soci::use(id);
    tx.commit();
    std::cout << "onaylandı: " << username << " (tip " << type << ") -> " << computerId << "\n";
}

void rejectRequest(soci::session& sql, long long id)
{
    soci::statement st = (sql.prepare << "UPDATE user_requests SET status = 'reddedildi',"
                                         " decided_at = CURRENT_TIMESTAMP WHERE id = :id AND status = 'bekliyor'",
                          soci::use(id));
    st.execute(true);
    if (st.get_affected_rows() != 1) throw std::runtime_error("bekleyen istek yok: " + std::to_string(id));
    std::cout << "reddedildi: #" << id << "\n";
}

std::string readKeyFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("anahtar dosyası açılamadı: " + path);
    std::string key;
    in >> key;
    return key;
}

// The setup and its signed manifest (version, name, size, SHA-256) are published together,
// so a client never gets one without the other.
void publishSetup(soci::session& sql, const std::string& path, const std::string& keyPath, int version)
{
    if (keyPath.empty() || version <= 0)
        throw std::runtime_error("publish-setup DOSYA --key İMZA_ANAHTARI --version SÜRÜM");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("dosya açılamadı: " + path);
    std::ostringstream data;
    data << in.rdbuf();
    const std::string content = data.str();
    if (content.empty()) throw std::runtime_error("dosya boş: " + path);
    if (content.size() > kMaxSetupBytes) throw std::runtime_error("dosya çok büyük: " + path);
    const std::string signature = protocol::signManifest(
        protocol::manifestOf(content, version, server::web::kSetupFileName), readKeyFile(keyPath));
    const auto d = server::dialectOf(sql);
    const std::string sql_ = "INSERT INTO published_files (name, content, size) VALUES (:n, " +
                             server::dialect::blobParam(d, ":c") +
                             ", :s) ON CONFLICT(name) DO UPDATE SET content = excluded.content, size = excluded.size,"
                             " published_at = CURRENT_TIMESTAMP";
    WriteTransaction tx(sql);
    const std::string name = server::web::kSetupFileName;
    const long long size = static_cast<long long>(content.size());
    const std::string bytes = server::dialect::blobValue(d, content);
    sql << sql_, soci::use(name), soci::use(bytes), soci::use(size);
    const std::string sigName = server::web::kSetupSignatureName;
    const long long sigSize = static_cast<long long>(signature.size());
    const std::string sigBytes = server::dialect::blobValue(d, signature);
    sql << sql_, soci::use(sigName), soci::use(sigBytes), soci::use(sigSize);
    tx.commit();
    std::cout << name << " imzalanıp yayımlandı (sürüm " << version << ", " << size << " bayt)\n";
}

void mailQueue(soci::session& sql)
{
    soci::rowset<soci::row> rows =
        sql.prepare << "SELECT id, created_at, kind, subject, attempts, last_error FROM mail_outbox"
                       " WHERE sent_at IS NULL ORDER BY id";
    int count = 0;
    for (const auto& r : rows) {
        ++count;
        std::cout << "#" << integer(r, "id") << "  " << text(r, "created_at") << "  " << text(r, "kind") << "  "
                  << text(r, "subject") << "  deneme " << integer(r, "attempts");
        if (!text(r, "last_error").empty()) std::cout << "  son hata: " << text(r, "last_error");
        std::cout << "\n";
    }
    std::cout << count << " ileti gönderilmeyi bekliyor\n";
}

void writeNewFile(const std::filesystem::path& path, const std::string& text, mode_t mode)
{
    // O_EXCL: an existing key is never overwritten, and the mode holds from the first byte.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) throw std::runtime_error(path.string() + " yazılamadı: " + std::strerror(errno));
    const std::string line = text + "\n";
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) throw std::runtime_error(path.string() + " yazılamadı");
}

// An Ed25519 pair for signing the setup: the private key (mode 0600) and the public key as
// hex files in the folder, never in the database.
int createSigningKey(const Invocation& call)
{
    const std::string dir = call.args.get("out");
    if (call.args.positional != std::vector<std::string>{"create"} || dir.empty())
        throw std::runtime_error("signing-key create --out KLASÖR");
    std::filesystem::create_directories(dir);
    const auto pair = protocol::makeSigningKeyPair();
    const std::filesystem::path secret = std::filesystem::path(dir) / kSigningKeyFile;
    const std::filesystem::path pub = std::filesystem::path(dir) / kPublicKeyFile;
    if (std::filesystem::exists(secret) || std::filesystem::exists(pub))
        throw std::runtime_error("anahtar zaten var, üzerine yazılmaz: " + secret.string());
    writeNewFile(secret, pair.secretKeyHex, 0600);
    writeNewFile(pub, pair.publicKeyHex, 0644);
    std::cout << "imza anahtarı: " << secret.string() << " (gizli, 0600)\n"
              << "açık anahtar:  " << pair.publicKeyHex << "\n"
              << "programı -DDURNAK_UPDATE_PUBLIC_KEY=" << pair.publicKeyHex << " ile derleyin\n";
    return 0;
}

const std::string& onlyWord(const Invocation& call, const char* usage)
{
    if (call.args.positional.size() != 1) throw std::runtime_error(usage);
    return call.args.positional[0];
}

int mailRetry(const Invocation& call)
{
    call.sql() << "UPDATE mail_outbox SET next_attempt_at = 0 WHERE sent_at IS NULL";
    std::cout << "bekleyen iletiler yeniden denenecek\n";
    return 0;
}

int notify(const Invocation& call)
{
    std::string reason = "elle";
    if (!call.args.positional.empty()) reason += ": " + call.args.positional[0];
    call.sql() << "INSERT INTO push_events (reason) VALUES (:r)", soci::use(reason);
    std::cout << "bildirim sıraya alındı; çalışan sunucular bağlı programlara iletir\n";
    return 0;
}

} // namespace

Commands webCommands()
{
    return {
        {.name = "requests",
         .usage = "  requests [--all]                      web formundan gelen kullanıcı isteklerini listeler\n",
         .run = [](const Invocation& call) {
             listRequests(call.sql(), call.args.has("all"));
             return 0;
         },
         .flags = {"all"}},
        {.name = "approve-request",
         .usage = "  approve-request NO (--carino C [--type 3|4] | --rep R --type 1|2)\n"
                  "                                        isteği onaylar: kullanıcıyı açar, bilgisayarı bağlar\n",
         .run = [](const Invocation& call) {
             approveRequest(call.sql(), number(onlyWord(call, "approve-request NO --carino C"), "NO"), call.args.options);
             return 0;
         }},
        {.name = "reject-request",
         .usage = "  reject-request NO                     isteği reddeder\n",
         .run = [](const Invocation& call) {
             rejectRequest(call.sql(), number(onlyWord(call, "reject-request NO"), "NO"));
             return 0;
         }},
        {.name = "publish-setup",
         .usage = "  publish-setup DOSYA --key ANAHTAR --version SÜRÜM\n"
                  "                                        imzalayıp /exe/DurnakOtoSetup.exe olarak yayımlar; istemci\n"
                  "                                        yalnız kendi sürümünden yenisini kurar\n",
         .run = [](const Invocation& call) {
             const std::string version = call.args.get("version");
             publishSetup(call.sql(), onlyWord(call, "publish-setup DOSYA --key İMZA_ANAHTARI --version SÜRÜM"),
                          call.args.get("key"), version.empty() ? 0 : intNumber(version, "--version"));
             return 0;
         }},
        {.name = "signing-key",
         .needs = Needs::Nothing,
         .usage = "  signing-key create --out KLASÖR       kurulum imza anahtar çiftini yapar (veritabanı gerekmez)\n",
         .run = createSigningKey},
        {.name = "mail-queue",
         .usage = "  mail-queue                            gönderilmeyi bekleyen iletiler\n",
         .run = [](const Invocation& call) {
             mailQueue(call.sql());
             return 0;
         }},
        {.name = "mail-retry",
         .usage = "  mail-retry                            bekleyen iletileri hemen yeniden dener\n",
         .run = mailRetry},
        {.name = "notify",
         .usage = "  notify [METİN]                        bağlı programlara yenileme bildirimi gönderir\n",
         .run = notify},
    };
}

} // namespace durnak::admin
