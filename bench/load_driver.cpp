// Load driver: N simulated desktop clients against durnak-server, the way the program calls.
//
// Each client keeps its connection between calls, as the program keeps its links: the hello
// (with the workstation's computer ID and the session token) goes once per connection, and a
// new connection is made only when the server has closed the old one. The first hello of a
// client carries the typed credentials and opens the session. With --connection-per-call
// every call is a connection of its own instead (connect, hello, one call, close), as older
// clients called. Each client acts for its own customer (a sales representative working for
// customer `--first-customer + i`), so its basket and orders are its own, and runs a mix of
// stock searches, basket changes, orders and the tab loads of previous orders, statement and
// balances until the time is up.
//
// Afterwards every order a client placed is looked up in the database by its note: each
// order the server confirmed must be stored exactly once, an order whose answer was lost
// (a killed server) at most once, and nothing else may carry a driver's note.
//
// With --http PORT PATH the same clients fetch a file over HTTP instead (one connection per
// request), the baseline the figures are compared with.
//
// With --writes every call writes: basket additions (80 %) and orders (20 %, each followed by
// the basket's clearing), each client for its own customer, so the run shows whether writes of
// different customers wait for each other.
//
// With --outage-stop CMD --outage-start CMD --outage-after S --outage-for S the database is
// taken away for a while (the commands stop and start it): calls may fail meanwhile, but
// only with the server's "cannot reach its data" text or a lost answer; a sign-in probe
// checks that no sign-in is answered like a wrong password or counted as a failure; the
// driver reports the errors, the seconds until calls work again and the servers' CPU time
// while the database was away, and fails when the servers did not recover or kept busy.
//
// Usage: load_driver --port P[,P...] --clients N --seconds S --db DATABASE
//                    [--first-customer C] [--items N] [--pid PID[,PID]] [--kill PID --kill-after S]
//                    [--outage-stop CMD --outage-start CMD --outage-after S --outage-for S] [--writes]
//                    [--connection-per-call]
//        load_driver --http PORT PATH --clients N --seconds S

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <soci/soci.h>

#include "durnak/protocol/error.hpp"
#include "durnak/protocol/marshal.hpp"
#include "durnak/protocol/records.hpp"
#include "methods/domain_support.hpp"
#include "store/store.hpp"
#include "test_client.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using durnak::protocol::Value;
using durnak::testing::TestClient;

constexpr const char* kComputerId = "TEST-DISK-0002";  // the demo representative's workstation
constexpr const char* kUser = "TEMSILCI";
constexpr const char* kPassword = "DEMO";

struct Options {
    std::vector<std::uint16_t> ports;
    int clients = 10;
    double seconds = 10;
    std::string db;
    int firstCustomer = 2001;
    int items = 400;
    std::vector<pid_t> pids;
    pid_t killPid = 0;
    double killAfter = 0;
    std::uint16_t httpPort = 0;
    std::string httpPath;
    std::string tag = std::to_string(::getpid());  // tells this run's orders from earlier ones
    std::string outageStop, outageStart;
    double outageAfter = 0, outageFor = 0;
    bool writesOnly = false;
    bool connectionPerCall = false;
    bool outage() const { return !outageStop.empty(); }
};

// The server's answer while it cannot reach the database (store/store.hpp).
constexpr const char* kUnavailableText = "Sunucu şu anda verilere ulaşamıyor.";

const Clock::time_point kStarted = Clock::now();
double sinceStart() { return std::chrono::duration<double>(Clock::now() - kStarted).count(); }

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);)
        if (!part.empty()) out.push_back(part);
    return out;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--port") {
            for (const auto& p : split(next(), ',')) o.ports.push_back(static_cast<std::uint16_t>(std::stoi(p)));
        } else if (a == "--clients") {
            o.clients = std::max(1, std::stoi(next()));
        } else if (a == "--seconds") {
            o.seconds = std::max(0.5, std::stod(next()));
        } else if (a == "--db") {
            o.db = next();
        } else if (a == "--first-customer") {
            o.firstCustomer = std::stoi(next());
        } else if (a == "--items") {
            o.items = std::max(1, std::stoi(next()));
        } else if (a == "--pid") {
            for (const auto& p : split(next(), ',')) o.pids.push_back(std::stoi(p));
        } else if (a == "--kill") {
            o.killPid = std::stoi(next());
        } else if (a == "--kill-after") {
            o.killAfter = std::stod(next());
        } else if (a == "--outage-stop") {
            o.outageStop = next();
        } else if (a == "--outage-start") {
            o.outageStart = next();
        } else if (a == "--outage-after") {
            o.outageAfter = std::stod(next());
        } else if (a == "--outage-for") {
            o.outageFor = std::stod(next());
        } else if (a == "--writes") {
            o.writesOnly = true;
        } else if (a == "--connection-per-call") {
            o.connectionPerCall = true;
        } else if (a == "--http") {
            o.httpPort = static_cast<std::uint16_t>(std::stoi(next()));
            o.httpPath = next();
        } else {
            throw std::runtime_error("unknown argument " + a);
        }
    }
    if (o.httpPort == 0 && (o.ports.empty() || o.db.empty())) throw std::runtime_error("--port and --db are needed");
    return o;
}

// What the clients measured, merged at the end.
struct Tally {
    std::map<std::string, std::vector<double>> latencies;  // milliseconds per call kind
    std::map<std::string, long> errors;
    std::vector<std::string> errorSamples;
    std::vector<std::string> confirmedOrders;  // notes of orders the server said it stored
    std::vector<std::string> unsureOrders;     // notes of orders whose answer was lost
    std::vector<double> errorTimes;            // seconds since the driver started
    long unavailable = 0;                      // errors with the server's "cannot reach its data" text
    long retries = 0;
    long links = 0;                            // connections made for calls (each with a hello)

    void merge(Tally&& other)
    {
        for (auto& [k, v] : other.latencies) latencies[k].insert(latencies[k].end(), v.begin(), v.end());
        for (auto& [k, n] : other.errors) errors[k] += n;
        for (auto& s : other.errorSamples)
            if (errorSamples.size() < 10) errorSamples.push_back(std::move(s));
        confirmedOrders.insert(confirmedOrders.end(), other.confirmedOrders.begin(), other.confirmedOrders.end());
        unsureOrders.insert(unsureOrders.end(), other.unsureOrders.begin(), other.unsureOrders.end());
        errorTimes.insert(errorTimes.end(), other.errorTimes.begin(), other.errorTimes.end());
        unavailable += other.unavailable;
        retries += other.retries;
        links += other.links;
    }
};

// A connection or stream failure before the answer: the server may or may not have done it.
struct Unanswered : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SimulatedClient {
public:
    SimulatedClient(const Options& options, int index)
        : options_(options), index_(index), customer_(options.firstCustomer + index), rng_(1000u + index)
    {
    }

    // Signs in as the desktop program does at start; false (error counted) when that fails.
    bool start(Tally& tally)
    {
        tally_ = &tally;
        try {
            signIn();
            return true;
        } catch (const std::exception& e) {
            fail("sign-in", e.what());
            return false;
        }
    }

    void run(Clock::time_point end)
    {
        while (Clock::now() < end) step();
    }

private:
    // One call on the client's link, made (with its hello) when there is none or the server
    // has closed the one kept. A call whose link fails before the answer is tried again once
    // on a new link, as the desktop client does; the balancer sends it to a live server.
    std::vector<Value> call(const std::string& kind, const std::string& method, const std::vector<Value>& params,
                            bool retry = true)
    {
        const auto start = Clock::now();
        for (int attempt = 0;; ++attempt) {
            try {
                std::vector<Value> out;
                try {
                    TestClient& c = link();
                    out = c.call("TServerMethods1." + method, params);
                } catch (const durnak::protocol::ServerError&) {
                    // An error answer leaves the link as sound as any other answer.
                    if (options_.connectionPerCall) link_.reset();
                    throw;
                } catch (const std::exception& e) {
                    link_.reset();
                    throw Unanswered(e.what());
                }
                if (options_.connectionPerCall) link_.reset();
                tally_->latencies[kind].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                return out;
            } catch (const Unanswered&) {
                if (!retry || attempt >= 2) throw;
                ++tally_->retries;
                std::this_thread::sleep_for(std::chrono::milliseconds(50 * (attempt + 1)));
            }
        }
    }

    // The kept link while the server has left it open, otherwise a new one with its hello.
    TestClient& link()
    {
        if (link_ && !link_->sound()) link_.reset();
        if (!link_) {
            auto c = std::make_unique<TestClient>(pickPort(), std::chrono::seconds(30));
            c->hello(boost::json::object{{"computerId", kComputerId}, {"token", token_}});
            link_ = std::move(c);
            ++tally_->links;
        }
        return *link_;
    }

    std::uint16_t pickPort() { return options_.ports[std::uniform_int_distribution<std::size_t>(0, options_.ports.size() - 1)(rng_)]; }

    void fail(const std::string& kind, const std::string& what)
    {
        tally_->errorTimes.push_back(sinceStart());
        if (options_.outage() && what.find(kUnavailableText) != std::string::npos) {
            ++tally_->unavailable;  // expected while the database is away; counted apart
            return;
        }
        ++tally_->errors[kind];
        if (tally_->errorSamples.size() < 10) tally_->errorSamples.push_back(kind + ": " + what);
    }

    void signIn()
    {
        for (int attempt = 0;; ++attempt) {
            try {
                TestClient c(pickPort(), std::chrono::seconds(120));
                auto welcome = c.hello(
                    boost::json::object{{"computerId", kComputerId}, {"user", kUser}, {"password", kPassword}});
                token_ = std::string(welcome.optionalString("token"));
                break;
            } catch (const std::exception&) {
                if (attempt >= 2) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        auto out = call("BuyukGetir", "BuyukGetir", {Value(std::string(kComputerId))});
        bilgi_ = durnak::protocol::fromValue<durnak::protocol::TSonucBilgisi>(out.back());
        bilgi_.FCARINO = customer_;  // the customer the representative works for
        // A basket left from an earlier run would end up in this run's first order.
        call("SepetHepsiniSil", "SepetHepsiniSil", {durnak::protocol::toValue(bilgi_)});
    }

    Value record() const { return durnak::protocol::toValue(bilgi_); }

    void step()
    {
        static const char* const kSearches[] = {"FREN", "BALATA", "FILTRE", "AMORTISOR", "YAG FILTRESI",
                                                "FB-000", "FD", "DISK", "HAVA", "KALIPER",
                                                "FREN DISKI", "HORTUM", "ON SOL", "YF-0001", "RADYATOR"};
        const int roll = std::uniform_int_distribution<int>(0, 99)(rng_);
        try {
            if (options_.writesOnly) {
                // An order needs something in the basket: a client orders only after adding.
                if (roll < 80 || !basketFilled_) {
                    addToBasket();
                    basketFilled_ = true;
                } else {
                    basketFilled_ = false;
                    order();
                }
                return;
            }
            if (roll < 45) {
                const char* term = kSearches[std::uniform_int_distribution<std::size_t>(0, std::size(kSearches) - 1)(rng_)];
                call("StokAraGetir", "StokAraGetir", {Value(std::string(term)), record()});
            } else if (roll < 62 || lines_.empty()) {
                addToBasket();
                refreshLines();
            } else if (roll < 70) {
                const auto sirano = lines_[std::uniform_int_distribution<std::size_t>(0, lines_.size() - 1)(rng_)];
                const double qty = std::uniform_int_distribution<int>(1, 9)(rng_);
                call("SepetGuncelle2", "SepetGuncelle2",
                     {record(), Value(customer_), Value(0), Value(""), Value(""), Value(qty), Value(20.0),
                      Value(100.0), Value(0.0), Value(bilgi_.FSirano), Value(sirano), Value(0.0), Value(0.0),
                      Value(0.0)});
            } else if (roll < 74) {
                const auto at = std::uniform_int_distribution<std::size_t>(0, lines_.size() - 1)(rng_);
                call("SepetSatirSil", "SepetSatirSil", {record(), Value(lines_[at]), Value("")});
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
            } else if (roll < 80) {
                order();
            } else if (roll < 85) {
                call("OncekiSiparisler", "OncekiSiparisler", {Value(customer_)});
            } else if (roll < 90) {
                call("CariEkstreVer", "CariEkstreVer", {Value(customer_)});
            } else if (roll < 95) {
                call("BakiyelerVer2", "BakiyelerVer2", {Value(customer_)});
            } else {
                call("SepetVer2", "SepetVer2", {Value(customer_)});
            }
        } catch (const std::exception& e) {
            fail("call", e.what());
            // A person reads the message before trying again; no client hammers a failing server.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }

    void addToBasket()
    {
        const int stokno = std::uniform_int_distribution<int>(1, options_.items)(rng_);
        const double qty = std::uniform_int_distribution<int>(1, 5)(rng_);
        call("SepetEkle2", "SepetEkle2",
             {record(), Value(customer_), Value(stokno), Value(""), Value(""), Value(qty), Value(20.0), Value(0.0),
              Value(0.0), Value(bilgi_.FSirano), Value(0), Value(0.0), Value(0.0), Value(0.0)});
    }

    // The basket's line numbers, read back as the basket tab does.
    void refreshLines()
    {
        auto out = call("SepetVer2", "SepetVer2", {Value(customer_)});
        lines_.clear();
        const auto& table = out.back().asDataPacket();
        const int at = table.columnIndex("SIRANO");
        if (at < 0) throw std::runtime_error("SepetVer2 answered no SIRANO column");
        const auto col = static_cast<std::size_t>(at);
        for (std::size_t r = 0; r < table.rowCount(); ++r) lines_.push_back(static_cast<std::int32_t>(table.intAt(r, col)));
    }

    void order()
    {
        const std::string note = "yük-" + options_.tag + "-" + std::to_string(index_) + "-" + std::to_string(++orders_);
        try {
            // Not retried blindly: a second try after a lost answer would take a later basket.
            auto out = call("SiparisKaydet", "SiparisKaydet",
                            {record(), Value(customer_), Value(1), Value(1), Value(note), Value(bilgi_.FSirano),
                             Value(0)},
                            false);
            if (out.back().asBoolean()) tally_->confirmedOrders.push_back(note);
            else fail("SiparisKaydet", "nothing stored for " + note);
        } catch (const Unanswered&) {
            tally_->unsureOrders.push_back(note);
        } catch (const durnak::protocol::ServerError& e) {
            // Cut off with the database: a commit whose answer was lost may have been stored.
            if (std::string(e.what()).find(kUnavailableText) == std::string::npos) throw;
            tally_->unsureOrders.push_back(note);
            fail("SiparisKaydet", e.what());
        }
        lines_.clear();
        // Whatever the outcome, the next order starts from an empty basket.
        call("SepetHepsiniSil", "SepetHepsiniSil", {record()});
    }

    const Options& options_;
    int index_;
    std::int32_t customer_;
    std::mt19937 rng_;
    Tally* tally_ = nullptr;
    std::string token_;
    std::unique_ptr<TestClient> link_;
    durnak::protocol::TSonucBilgisi bilgi_;
    std::vector<std::int32_t> lines_;
    bool basketFilled_ = false;  // --writes: added since the last order
    int orders_ = 0;
};

// Signs in with the right password again and again, as a user would while the database is
// away: the answer must be a session or the server's "cannot reach its data" text, never
// the answer to a wrong password.
struct SignInProbe {
    long signedIn = 0, unavailable = 0, lost = 0, wrongPassword = 0;
    std::vector<std::string> samples;

    void once(std::uint16_t port)
    {
        try {
            TestClient c(port, std::chrono::seconds(30));
            c.hello(boost::json::object{{"computerId", kComputerId}, {"user", kUser}, {"password", kPassword}});
            auto out = c.call("TServerMethods1.BuyukGetir", {Value(std::string(kComputerId))});
            const auto bilgi = durnak::protocol::fromValue<durnak::protocol::TSonucBilgisi>(out.back());
            if (bilgi.FSIFRE == kPassword) ++signedIn;
            else {
                ++wrongPassword;
                if (samples.size() < 5) samples.push_back("answered like a wrong password at " + std::to_string(sinceStart()) + " s");
            }
        } catch (const durnak::protocol::ServerError& e) {
            if (std::string(e.what()).find(kUnavailableText) != std::string::npos) ++unavailable;
            else {
                ++wrongPassword;
                if (samples.size() < 5) samples.push_back(e.what());
            }
        } catch (const std::exception&) {
            ++lost;  // no answer at all: the client tries again
        }
    }
};

// User and system CPU time of a process in seconds.
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14) utime = std::stoull(f);
        if (i == 15) { stime = std::stoull(f); break; }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long failedSignIns(const std::string& database)
{
    durnak::server::Store store({database, 1});
    soci::session sql(store.pool());
    long long failures = 0;
    sql << "SELECT COALESCE(SUM(failures), 0) FROM signin_throttle", soci::into(failures);
    return static_cast<long>(failures);
}

long rssKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Size of a file, 0 when there is none (a PostgreSQL URL names no file).
std::uintmax_t fileBytes(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// A SQLite database's write-ahead log: how far checkpoints keep it short under the load.
std::uintmax_t walBytes(const std::string& database) { return database.empty() ? 0 : fileBytes(database + "-wal"); }

double percentile(std::vector<double>& v, double p)
{
    if (v.empty()) return 0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
    return v[at];
}

// One GET per connection, read to the end: what a web server does for a client without keep-alive.
void httpClient(const Options& o, Clock::time_point end, Tally& tally)
{
    boost::asio::io_context io;
    const std::string request = "GET " + o.httpPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const boost::asio::ip::tcp::endpoint at(boost::asio::ip::make_address("127.0.0.1"), o.httpPort);
    while (Clock::now() < end) {
        const auto start = Clock::now();
        try {
            boost::asio::ip::tcp::socket s(io);
            s.connect(at);
            boost::asio::write(s, boost::asio::buffer(request));
            std::string response;
            boost::system::error_code ec;
            boost::asio::read(s, boost::asio::dynamic_buffer(response), ec);
            if (response.rfind("HTTP/1.1 200", 0) != 0) throw std::runtime_error("bad answer");
            tally.latencies["GET"].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        } catch (const std::exception& e) {
            ++tally.errors["GET"];
            if (tally.errorSamples.size() < 10) tally.errorSamples.push_back(e.what());
        }
    }
}

// Every confirmed order exactly once, unsure ones at most once, no strangers.
int checkOrders(const Options& o, const Tally& tally)
{
    durnak::server::Store store({o.db, 1});
    soci::session sql(store.pool());
    const std::string pattern = "yük-" + o.tag + "-%";
    std::map<std::string, long> stored;
    long emptyOrders = 0;
    soci::rowset<soci::row> rows =
        (sql.prepare << "SELECT o.customer_note, (SELECT COUNT(*) FROM order_lines l WHERE l.order_id = o.id)"
                        " FROM orders o WHERE o.customer_note LIKE :p",
         soci::use(pattern));
    for (const auto& r : rows) {
        ++stored[durnak::server::db::text(r, 0)];
        if (durnak::server::db::integer(r, 1) == 0) ++emptyOrders;
    }
    long missing = 0, duplicated = 0, unexpected = 0, unsureStored = 0;
    std::set<std::string> known;
    for (const auto& note : tally.confirmedOrders) {
        known.insert(note);
        const auto n = stored.count(note) ? stored[note] : 0;
        if (n == 0) ++missing;
        if (n > 1) ++duplicated;
    }
    for (const auto& note : tally.unsureOrders) {
        known.insert(note);
        const auto n = stored.count(note) ? stored[note] : 0;
        if (n > 1) ++duplicated;
        if (n == 1) ++unsureStored;
    }
    for (const auto& [note, n] : stored)
        if (!known.count(note)) unexpected += n;
    std::printf("orders: %zu confirmed, %zu with lost answers (%ld of them stored), stored %zu;"
                " missing %ld, duplicated %ld, unexpected %ld, without lines %ld\n",
                tally.confirmedOrders.size(), tally.unsureOrders.size(), unsureStored, stored.size(), missing,
                duplicated, unexpected, emptyOrders);
    return missing == 0 && duplicated == 0 && unexpected == 0 && emptyOrders == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    try {
        o = parse(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "load_driver: %s\n", e.what());
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);

    std::vector<Tally> tallies(static_cast<std::size_t>(o.clients));

    // Sign-in first, a few at a time: password hashing is meant to be slow, and desktop
    // programs start over the morning, not in the same second. The measured window starts
    // once every client is in.
    std::vector<std::unique_ptr<SimulatedClient>> clients;
    std::vector<char> ready(static_cast<std::size_t>(o.clients), 0);
    if (!o.httpPort) {
        const auto signInStart = Clock::now();
        std::atomic<int> next{0};
        std::vector<std::thread> signers;
        for (int i = 0; i < o.clients; ++i) clients.push_back(std::make_unique<SimulatedClient>(o, i));
        for (int w = 0; w < 4; ++w) {
            signers.emplace_back([&] {
                for (int i; (i = next++) < o.clients;) {
                    const auto at = static_cast<std::size_t>(i);
                    ready[at] = clients[at]->start(tallies[at]) ? 1 : 0;
                }
            });
        }
        for (auto& t : signers) t.join();
        for (auto& t : tallies) {  // sign-in calls are not part of the window
            t.latencies.clear();
            t.links = 0;
        }
        std::printf("%d clients signed in in %.1f s\n", o.clients,
                    std::chrono::duration<double>(Clock::now() - signInStart).count());
        std::fflush(stdout);  // a profiler started by the run script waits for this line
    }

    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    const auto start = Clock::now();
    // CPU time of the measured processes over the window: what one call costs them.
    std::map<pid_t, double> cpuAtStart;
    for (auto pid : o.pids) cpuAtStart[pid] = cpuSeconds(pid);
    std::vector<std::thread> threads;
    threads.reserve(tallies.size());
    for (int i = 0; i < o.clients; ++i) {
        threads.emplace_back([&, i] {
            const auto at = static_cast<std::size_t>(i);
            if (o.httpPort) httpClient(o, end, tallies[at]);
            else if (ready[at]) clients[at]->run(end);
        });
    }

    // The sign-in probe runs through an outage.
    SignInProbe probe;
    std::atomic<bool> probing{o.outage()};
    std::thread prober;
    long failedSignInsBefore = 0;
    if (o.outage()) {
        failedSignInsBefore = failedSignIns(o.db);
        prober = std::thread([&] {
            std::mt19937 rng(7);
            while (probing) {
                probe.once(o.ports[std::uniform_int_distribution<std::size_t>(0, o.ports.size() - 1)(rng)]);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });
    }
    // The outage: stop the database, wait, start it again; CPU time of the servers meanwhile.
    enum class Outage { Before, During, After } outage = Outage::Before;
    double outageBegan = 0, outageEnded = 0;
    std::map<pid_t, double> cpuAtStop;
    std::map<pid_t, double> cpuDuring;
    auto runCommand = [](const std::string& command) {
        if (std::system(command.c_str()) != 0) std::printf("command failed: %s\n", command.c_str());
    };

    // Peak memory of the servers, and the kill of one of them when asked.
    std::map<pid_t, long> peakRss;
    std::uintmax_t peakWal = 0;
    bool killed = false;
    std::map<pid_t, double> cpuAtKill;
    while (Clock::now() < end) {
        const double elapsedNow = std::chrono::duration<double>(Clock::now() - start).count();
        if (o.outage() && outage == Outage::Before && elapsedNow >= o.outageAfter) {
            outageBegan = sinceStart();
            for (auto pid : o.pids) cpuAtStop[pid] = cpuSeconds(pid);
            runCommand(o.outageStop);
            std::printf("database stopped after %.1f s\n", elapsedNow);
            std::fflush(stdout);
            outage = Outage::During;
        } else if (outage == Outage::During && sinceStart() - outageBegan >= o.outageFor) {
            for (auto pid : o.pids) cpuDuring[pid] = cpuSeconds(pid) - cpuAtStop[pid];
            const double down = sinceStart() - outageBegan;
            runCommand(o.outageStart);
            outageEnded = sinceStart();
            std::printf("database started again after %.1f s away\n", down);
            for (auto pid : o.pids)
                std::printf("server %d CPU while the database was away: %.2f s in %.1f s (%.1f %% of a core)\n",
                            static_cast<int>(pid), cpuDuring[pid], down, 100.0 * cpuDuring[pid] / down);
            std::fflush(stdout);
            outage = Outage::After;
        }
        for (auto pid : o.pids) peakRss[pid] = std::max(peakRss[pid], rssKiB(pid));
        peakWal = std::max(peakWal, walBytes(o.db));
        if (o.killPid && !killed &&
            Clock::now() - start >= std::chrono::duration<double>(o.killAfter)) {
            cpuAtKill[o.killPid] = cpuSeconds(o.killPid);
            ::kill(o.killPid, SIGKILL);
            killed = true;
            std::printf("killed server %d after %.1f s\n", static_cast<int>(o.killPid), o.killAfter);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    double cpuUsed = 0;
    for (auto pid : o.pids) cpuUsed += (cpuAtKill.count(pid) ? cpuAtKill[pid] : cpuSeconds(pid)) - cpuAtStart[pid];
    probing = false;
    if (prober.joinable()) prober.join();

    Tally all;
    for (auto& t : tallies) all.merge(std::move(t));
    std::vector<double> every;
    long calls = 0, errors = 0;
    std::printf("%-18s %9s %9s %9s %9s\n", "call", "count", "p50 ms", "p99 ms", "errors");
    for (auto& [kind, v] : all.latencies) {
        calls += static_cast<long>(v.size());
        every.insert(every.end(), v.begin(), v.end());
        const auto n = v.size();
        const double p50 = percentile(v, 0.5), p99 = percentile(v, 0.99);
        std::printf("%-18s %9zu %9.2f %9.2f %9ld\n", kind.c_str(), n, p50, p99,
                    all.errors.count(kind) ? all.errors[kind] : 0L);
    }
    for (auto& [kind, n] : all.errors) errors += n;
    std::printf("clients %d, %.1f s: %ld calls, %.0f calls/s, p50 %.2f ms, p99 %.2f ms, errors %ld, retries %ld\n",
                o.clients, elapsed, calls, static_cast<double>(calls) / elapsed, percentile(every, 0.5),
                percentile(every, 0.99), errors, all.retries);
    if (!o.httpPort)
        std::printf("links: %s; %ld new in the window, each with a hello\n",
                    o.connectionPerCall ? "one per call" : "kept between calls", all.links);
    if (!o.pids.empty() && calls > 0)
        std::printf("CPU of the measured processes: %.2f s in %.1f s (%.2f cores), %.1f us per call\n", cpuUsed,
                    elapsed, cpuUsed / elapsed, 1e6 * cpuUsed / static_cast<double>(calls));
    for (const auto& s : all.errorSamples) std::printf("  error: %s\n", s.c_str());
    for (const auto& [pid, kib] : peakRss) std::printf("server %d peak RSS %.1f MiB\n", static_cast<int>(pid), kib / 1024.0);
    if (peakWal > 0)
        std::printf("SQLite write-ahead log: peak %.1f MiB, at the end %.1f MiB, database %.1f MiB\n",
                    static_cast<double>(peakWal) / 1048576.0, static_cast<double>(walBytes(o.db)) / 1048576.0,
                    static_cast<double>(fileBytes(o.db)) / 1048576.0);
    std::fflush(stdout);

    int status = errors == 0 ? 0 : 1;
    if (o.outage()) {
        if (outage != Outage::After) {
            std::printf("outage: the run ended before the database was started again\n");
            status = 1;
        } else {
            long during = 0, after = 0;
            double lastAfter = outageEnded;
            for (double t : all.errorTimes) {
                if (t < outageBegan) continue;
                if (t < outageEnded) ++during;
                else {
                    ++after;
                    lastAfter = std::max(lastAfter, t);
                }
            }
            const double recovered = lastAfter - outageEnded;
            std::printf("outage: %ld calls failed while the database was away, %ld after it was back (%ld of all"
                        " with the \"cannot reach its data\" text); calls worked again %.1f s after the restart\n",
                        during, after, all.unavailable, recovered);
            const long failedSince = failedSignIns(o.db) - failedSignInsBefore;
            std::printf("sign-in probe: %ld signed in, %ld told the database is away, %ld without an answer,"
                        " %ld answered like a wrong password; failed sign-ins counted meanwhile: %ld\n",
                        probe.signedIn, probe.unavailable, probe.lost, probe.wrongPassword, failedSince);
            for (const auto& sample : probe.samples) std::printf("  sign-in: %s\n", sample.c_str());
            double worstCpu = 0;
            for (const auto& [pid, cpu] : cpuDuring) worstCpu = std::max(worstCpu, cpu / o.outageFor);
            // Near idle: a spinning thread would take a whole core.
            if (worstCpu > 0.15) {
                std::printf("outage: a server kept busy while the database was away\n");
                status = 1;
            }
            if (recovered > 10 || probe.wrongPassword > 0 || failedSince > 0 || probe.signedIn == 0) status = 1;
        }
    }
    if (!o.httpPort) {
        try {
            status |= checkOrders(o, all);
        } catch (const std::exception& e) {
            std::printf("order check failed: %s\n", e.what());
            status = 1;
        }
    }
    return status;
}
