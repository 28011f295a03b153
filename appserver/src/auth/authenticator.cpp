/*
 * Checks sign-in and keeps session tokens for the app server. A hello passes through readHello and
 * then onHello. onHello first tries the token through resolve, then checks any typed credentials
 * against the account bound to the computer ID, with throttling around one argon2id verification,
 * and on success stores a fresh token's hash in auth_sessions. typedPasswordMatches reuses the
 * verdict onHello left in ConnectionInfo where it can. stillOpen, endSession and endUserSessions
 * read and set ended_at, so a session ended anywhere is refused everywhere, and the Identity's own
 * ended flag saves later queries.
 */
#include "auth/authenticator.hpp"

#include <algorithm>

#include <sodium.h>

#include <soci/soci.h>

#include "domain/passwords.hpp"
#include "durnak/protocol/error.hpp"
#include "log.hpp"
#include "store/rows.hpp"
#include "store/statement_cache.hpp"
#include "store/store.hpp"

namespace durnak::server::auth {
namespace {

std::int64_t unixNow()
{
    // Seconds since the system clock's epoch, used as Unix time; it is the default for the
    // configurable clock.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void initSodium()
{
    // The function-local static runs sodium_init once, even across threads. A failed start is kept
    // and rethrown on every later call.
    static const int ok = sodium_init();
    if (ok < 0) throw std::runtime_error("libsodium could not start");
}

std::string hex(const unsigned char* bytes, std::size_t size)
{
    // sodium_bin2hex writes a terminating NUL, hence the extra byte; the resize drops it. 32 bytes
    // give 64 hex digits, the token length resolve accepts.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.resize(size * 2);
    return out;
}

std::string throttleText(std::int64_t seconds)
{
    // From 120 seconds on, the wait is shown in whole minutes rounded up: 125 gives (125+59)/60 =
    // 3 minutes, while 119 stays 119 seconds.
    const std::string wait = seconds >= 120 ? std::to_string((seconds + 59) / 60) + " dakika"
                                            : std::to_string(seconds) + " saniye";
    return "Çok fazla hatalı giriş denemesi yapıldı. Lütfen " + wait + " sonra tekrar deneyiniz.";
}

// The account bound to a workstation, as sign-in needs it.
struct Account {
    std::int32_t userId = 0;
    std::string username;
    std::string hash;
    int userType = 0;
    bool active = false;
    std::int32_t carino = 0;
    std::int32_t repId = 0;
};

std::optional<Account> accountOf(soci::session& sql, const std::string& computerId)
{
    // The LEFT JOIN keeps users with no customer; c.active is then NULL in column 7.
    soci::rowset<soci::row> rows =
        (sql.prepare << "SELECT u.id, u.username, u.password_hash, u.user_type, u.active, u.carino, u.rep_id,"
                        " c.active FROM workstations w JOIN users u ON u.id = w.user_id"
                        " LEFT JOIN customers c ON c.carino = u.carino WHERE w.computer_id = :id",
         soci::use(computerId));
    // Only the first row is used; no row means the computer ID is bound to nobody.
    for (const auto& row : rows) {
        using namespace db;
        Account a;
        a.userId = static_cast<std::int32_t>(integer(row, 0));
        a.username = text(row, 1);
        a.hash = text(row, 2);
        a.userType = static_cast<int>(integer(row, 3));
        // A missing customer counts as active, so the account is active exactly when the user is
        // and any customer it has is.
        const bool customerActive = row.get_indicator(7) == soci::i_null || integer(row, 7) != 0;
        a.active = integer(row, 4) != 0 && customerActive;
        a.carino = static_cast<std::int32_t>(integer(row, 5));
        a.repId = static_cast<std::int32_t>(integer(row, 6));
        return a;
    }
    return std::nullopt;
}

// What keeps a session alive besides its own times: not ended, the workstation still bound
// to the user, the account and its customer still active. Sign-in by token and every call
// check the same.
constexpr const char* kLiveSession =
    " FROM auth_sessions s JOIN users u ON u.id = s.user_id"
    " JOIN workstations w ON w.computer_id = s.computer_id AND w.user_id = s.user_id"
    " WHERE s.token_hash = :h AND s.ended_at IS NULL AND u.active = 1"
    " AND (u.carino IS NULL OR EXISTS (SELECT 1 FROM customers c WHERE c.carino = u.carino AND c.active <> 0))";

// Stands in for the stored hash when there is no account to check against, so that an
// unknown workstation or user name costs the same argon2id work as a wrong password.
const std::string& standInHash()
{
    // The hash of a random token that no one is given; verifyTyped also forces the result to false
    // when it is used.
    static const std::string hash = domain::hashPassword(Authenticator::newToken());
    return hash;
}

} // namespace

const char* const kNoSession =
    "Oturum açılmamış ya da oturumun süresi dolmuş. Lütfen programı yeniden başlatıp giriş yapınız.";

Authenticator::Authenticator(Store& store, SessionTimes times, ThrottleRules rules)
    : store_(store), times_(std::move(times)), throttle_(rules)
{
    initSodium();
    standInHash();  // made now rather than during someone's sign-in
    // Without a clock from the caller, the system clock is used.
    if (!times_.clock) times_.clock = unixNow;
}

std::int64_t Authenticator::now() const
{
    return times_.clock();
}

std::string Authenticator::newToken()
{
    initSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return hex(bytes, sizeof bytes);
}

std::string Authenticator::hashToken(std::string_view token)
{
    initSodium();
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return hex(digest, sizeof digest);
}

std::shared_ptr<Identity> Authenticator::resolve(soci::session& sql, const std::string& token,
                                                 std::int64_t now) const
{
    // A token is 64 hexadecimal digits; anything else is not worth a query.
    if (token.size() != 64) return nullptr;
    std::string hash = hashToken(token);
    // The workstation must still be bound to the user and the account still active:
    // rebinding the workstation or closing the account ends the session.
    std::shared_ptr<Identity> id;
    bool live = false, touch = false;
    // Built once. kLiveSession supplies the joins and the binding and active checks, while the
    // time limits are tested below in C++.
    static const std::string query = std::string("SELECT s.user_id, s.computer_id, s.expires_at, s.last_used_at,"
                                                 " u.user_type, u.carino, u.rep_id, u.username") +
                                     kLiveSession;
    db::forEachRow(sql, query, {hash}, [&](const soci::row& row) {
                       using namespace db;
                       if (id) return;  // the token hash is unique: one row at most
                       const std::int64_t expires = integer(row, 2), lastUsed = integer(row, 3);
                       id = std::make_shared<Identity>();
                       // Live means neither expired nor idle. With idle at 43200 s, a session last
                       // used at now-43200 is already dead.
                       live = now < expires && now - lastUsed < times_.idle.count();
                       // With touchEvery at 60 s, last_used_at is rewritten only once a minute or
                       // more has passed since the stored value.
                       touch = now - lastUsed >= times_.touchEvery.count();
                       id->userId = static_cast<std::int32_t>(integer(row, 0));
                       id->computerId = text(row, 1);
                       id->userType = static_cast<int>(integer(row, 4));
                       id->carino = static_cast<std::int32_t>(integer(row, 5));
                       id->repId = static_cast<std::int32_t>(integer(row, 6));
                       id->username = text(row, 7);
                       id->tokenHash = hash;
                   });
    // No row, or a row past its times, both read as no session; an expired token is never touched.
    if (!id || !live) return nullptr;
    if (touch)
        sql << "UPDATE auth_sessions SET last_used_at = :n WHERE token_hash = :h", soci::use(now), soci::use(hash);
    return id;
}

std::string Authenticator::onHello(ConnectionInfo& info)
{
    std::unique_ptr<soci::session> lease;
    try {
        const std::int64_t now = this->now();
        lease = store_.lease();
        soci::session& sql = *lease;
        // The token is tried first, so a connection that sends both a valid token and credentials
        // skips the password check below.
        if (!info.token.empty()) {
            auto id = resolve(sql, info.token, now);
            // A token is good only together with the workstation it was issued to; a hello
            // that names none proves nothing.
            if (id && !info.computerId.empty() && info.computerId == id->computerId) info.identity = std::move(id);
        }
        // Without a user name and password, only the token decides, and credentials stay None.
        if (info.user.empty() && info.password.empty()) return {};
        if (info.identity) {
            // Signed in already: no password check on every connection.
            info.credentials = HelloCredentials::Unchecked;
            return {};
        }
        // One line per refused sign-in, naming who tried and why, for the dealer who is asked
        // "why can't I get in?". The typed name is cut short: it is the caller's text.
        const auto refused = [&](const std::string& reason) {
            logInfo("giriş reddedildi: kullanıcı '" + info.user.substr(0, 64) + "', bilgisayar kimliği '" +
                    info.computerId.substr(0, 128) + "', adres " + info.peer + ": " + reason);
        };
        // The throttle is consulted before any verification, so a throttled attempt costs no
        // argon2id work and records nothing.
        if (const auto wait = throttle_.wait(sql, info.computerId, info.address, now); wait > 0) {
            info.credentials = HelloCredentials::Throttled;
            info.throttleSeconds = wait;
            refused("tekrarlanan hatalı girişler yüzünden " + std::to_string(wait) + " sn bekletiliyor");
            return {};
        }
        // An empty computer ID never looks up an account and so always fails.
        const auto account = info.computerId.empty() ? std::nullopt : accountOf(sql, info.computerId);
        const bool nameFits = account && domain::sameUserName(account->username, info.user);
        // A wrong user name passes a null hash, so the same single verification runs as for a
        // wrong password.
        const bool matches = verifyTyped(info.password, nameFits ? &account->hash : nullptr);
        // Every checked attempt is recorded, success or not, against both the computer ID and the
        // peer address.
        throttle_.record(sql, info.computerId, info.address, matches, now);
        info.credentials = matches ? HelloCredentials::Matched : HelloCredentials::Mismatched;
        if (!matches) {
            refused(!account    ? "bilgisayar kimliği hiçbir kullanıcıya bağlı değil (durnak-admin bind-workstation)"
                    : !nameFits ? "bu bilgisayar '" + account->username + "' kullanıcısına bağlı"
                                : "yanlış şifre");
            return {};
        }
        // Checked only after a match and a record, so an inactive account is throttled like any
        // other and only then refused.
        if (!account->active) {
            refused("hesap ya da carisi kapalı");
            return {};  // the client tells the user; an inactive account gets no session
        }

        std::string token = newToken();
        auto id = std::make_shared<Identity>();
        id->userId = account->userId;
        id->userType = account->userType;
        id->carino = account->carino;
        id->repId = account->repId;
        id->username = account->username;
        id->computerId = info.computerId;
        id->tokenHash = hashToken(token);
        // The session's hard end, counted from sign-in; idleness can end it sooner.
        const std::int64_t expires = now + times_.lifetime.count();
        // Rows that expired more than 30 days ago are removed here, on each successful sign-in.
        const std::int64_t stale = now - 30 * 24 * 3600;
        sql << "DELETE FROM auth_sessions WHERE expires_at < :t", soci::use(stale);
        // Only the hash of the token is stored. last_used_at starts at now, so the idle limit
        // counts from sign-in.
        sql << "INSERT INTO auth_sessions (token_hash, user_id, computer_id, peer, created_at, last_used_at,"
               " expires_at) VALUES (:h, :u, :c, :p, :n, :l, :e)",
            soci::use(id->tokenHash), soci::use(id->userId), soci::use(id->computerId), soci::use(info.peer),
            soci::use(now), soci::use(now), soci::use(expires);
        info.identity = std::move(id);
        return token;
    } catch (const DatabaseUnavailable&) {
        // Neither a wrong password, a failed attempt nor an ended session: the calls on this
        // connection say the database is away.
        info.identity.reset();
        info.credentials = HelloCredentials::Unavailable;
        return {};
    } catch (const std::exception& e) {
        info.identity.reset();
        // A lost connection reads as the database being away. Any other failure is logged and
        // leaves the credentials state as it was, but always without identity.
        if (lease && store_.connectionLost(*lease)) {
            info.credentials = HelloCredentials::Unavailable;
            return {};
        }
        logWarning("sign-in check failed for " + info.peer + ": " + e.what());
        return {};
    }
}

bool Authenticator::typedPasswordMatches(soci::session& sql, const ConnectionInfo& info, std::string_view computerId,
                                         std::string_view username, const std::string& storedHash)
{
    if (info.user.empty() && info.password.empty()) return false;
    // The hello's verdict is reused only for the same computer ID, sparing a second verification
    // and a second throttle record.
    if (computerId == info.computerId) {
        switch (info.credentials) {
        // The hello matched the account's own name, so this still checks that the name asked about
        // is the one typed.
        case HelloCredentials::Matched: return domain::sameUserName(info.user, username);
        case HelloCredentials::Mismatched: return false;
        case HelloCredentials::Throttled: throw std::runtime_error(throttleText(info.throttleSeconds));
        case HelloCredentials::Unavailable:
            // Checked again now if the database is back; otherwise the user hears it is away.
            if (!store_.reachable()) throw DatabaseUnavailable();
            break;
        // None and Unchecked fall through to a fresh check, as does Unavailable once the store is
        // reachable again.
        default: break;
        }
    }
    const std::string id(computerId);
    const std::int64_t now = this->now();
    if (const auto wait = throttle_.wait(sql, id, info.address, now); wait > 0)
        throw std::runtime_error(throttleText(wait));
    const bool matches = verifyTyped(info.password, domain::sameUserName(info.user, username) ? &storedHash : nullptr);
    throttle_.record(sql, id, info.address, matches, now);
    return matches;
}

bool Authenticator::verifyTyped(const std::string& typed, const std::string* storedHash)
{
    passwordChecks_.fetch_add(1, std::memory_order_relaxed);
    // Every call costs exactly one verification and one count, whether or not an account exists.
    const bool fits = domain::verifyTypedPassword(typed, storedHash ? *storedHash : standInHash());
    return fits && storedHash;
}

void Authenticator::takeSessionlessWrite(const ConnectionInfo& info, const std::string& computerId)
{
    // When a cap is reached, only some refusals are logged, as refusalWorthLogging decides, so a
    // flood of them does not flood the log; each one still throws.
    if (!sessionless_.take(info.address, computerId, now())) {
        if (sessionless_.refusalWorthLogging())
            logWarning("mail or request without a session refused for " + info.peer + ": a cap is reached");
        throw Refusal(kSessionlessRefusal);
    }
}

bool Authenticator::stillOpen(soci::session& sql, Identity& identity) const
{
    // Once ended on this connection, no query runs again.
    if (identity.ended) return false;
    const long long now = this->now();
    bool open = false;
    // Adds the expiry to the live-session conditions, but not the idle limit; idleness is judged
    // only in resolve.
    static const std::string query = std::string("SELECT 1") + kLiveSession + " AND s.expires_at > :n";
    db::forEachRow(sql, query, {identity.tokenHash, now}, [&](const soci::row&) { open = true; });
    // The flag is only ever set, never cleared, so a session once seen closed stays closed for
    // this Identity.
    if (!open) identity.ended = true;
    return open;
}

void Authenticator::endSession(soci::session& sql, Identity& identity) const
{
    // Marked ended locally before the update, so this connection stops at once even if the update
    // fails.
    identity.ended = true;
    const std::int64_t now = this->now();
    // ended_at IS NULL keeps the first end time of a session that was already ended elsewhere.
    sql << "UPDATE auth_sessions SET ended_at = :n WHERE token_hash = :h AND ended_at IS NULL", soci::use(now),
        soci::use(identity.tokenHash);
}

int Authenticator::endUserSessions(soci::session& sql, std::int32_t userId)
{
    // Counted before the update, so the answer is how many were open, not how many rows the update
    // touched.
    int open = 0;
    sql << "SELECT COUNT(*) FROM auth_sessions WHERE user_id = :u AND ended_at IS NULL", soci::into(open),
        soci::use(userId);
    // Being static, this reads the system clock, not the configured clock.
    const std::int64_t now = unixNow();
    sql << "UPDATE auth_sessions SET ended_at = :n WHERE user_id = :u AND ended_at IS NULL", soci::use(now),
        soci::use(userId);
    return open;
}

void readHello(const protocol::Envelope& hello, ConnectionInfo& info)
{
    if (hello.op() != protocol::op::Hello) throw protocol::ProtocolError("Bağlantının ilk mesajı 'hello' olmalı.");
    const auto version = hello.intField("protocol");
    if (version != protocol::kProtocolVersion)
        throw protocol::ProtocolError("Desteklenmeyen protokol sürümü: " + std::to_string(version) + " (sunucu " +
                                      std::to_string(protocol::kProtocolVersion) + " bekliyor).");
    info.token = hello.optionalString("token");
    info.user = hello.optionalString("user");
    info.password = hello.optionalString("password");
    info.computerId = hello.optionalString("computerId");
    // Refused before anything is looked up, counted or logged.
    if (info.computerId.size() > kMaxComputerId ||
        !std::all_of(info.computerId.begin(), info.computerId.end(), [](char c) { return c > ' ' && c < 0x7f; }))
        throw protocol::ProtocolError("Bilgisayar kimliği geçersiz.");
    // The sizes are counted in bytes, and the token limit equals the 64 digits newToken makes.
    if (info.user.size() > kMaxUserName || info.password.size() > kMaxPassword || info.token.size() > kMaxToken)
        throw protocol::ProtocolError("Kullanıcı adı veya şifre çok uzun.");
}

void registerSessionMethods(MethodRegistry& registry)
{
    // Sign-out: the token of this connection's session is refused from now on.
    registry.add("CikisGonder", [](CallContext& call, std::vector<protocol::Value>&) {
        // Sign-out without a session, or a second sign-out, just replies; it is not an error.
        if (auto* id = call.identity(); id && call.auth() && !id->ended) call.auth()->endSession(call.db(), *id);
        return call.reply();
    });
}

} // namespace durnak::server::auth
