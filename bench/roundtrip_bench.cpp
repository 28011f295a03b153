// Round trips over a slow link: the real client program's window, wired as the program
// wires it, against the real durnak-server on the demo data, once straight (through the
// delay proxy with no delay) and once through it with a delay each way. Measured:
//   sign-in   from Enter in the sign-in window's password field to the main window's
//             start-up loads done (the opening advertisement shown with its picture);
//   search    from Enter in the search box to the rows in the grid.
// The no-delay time is the server's and the client's own work; the extra time the delay
// adds, divided by the round trip, is what distance costs, in round trips.
//
// The what-is-my-IP lookup of the sign-in is not our server: it goes straight to the test
// server's web port, undelayed.
//
// Usage: roundtrip_bench [--iterations N] [--one-way-ms MS] [--searches N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/anapencere.hpp"
#include "catalogue/katalog.hpp"
#include "delay_proxy.hpp"
#include "demo_database.hpp"
#include "program/kurulum.hpp"
#include "promotions/acilisreklamlari.hpp"
#include "server_process.hpp"
#include "signin/girisformu.hpp"
#include "testkit/istemci.hpp"
#include "testkit/modal.hpp"
#include "statistics.hpp"

namespace {

using namespace durnak::client;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using durnak::bench::median;

struct Figures {
    std::vector<double> signIn, search;
    std::vector<int> connections;  // links opened from Enter to start-up done
};

const std::vector<QString> kSearches = {QStringLiteral("FREN"), QStringLiteral("FILTRE"), QStringLiteral("AMORTISOR")};

// One run: a new window signs in through `proxy`, waits for its start-up, then searches.
bool runOnce(const durnak::testing::ServerProcess& server, const durnak::bench::DelayProxy& proxy, int searches,
             Figures& figures)
{
    const QString web = QStringLiteral("http://127.0.0.1:%1/").arg(server.webPort());
    TGirisAdresleri addresses{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), web,
                              web + QStringLiteral("ip"), web + QStringLiteral("exe/DurnakOtoSetup.exe"), {},
                              durnak::testler::DuzTestSunucusu()};
    TForm1Kancalari hooks = AnaPencereKancalari(addresses);
    const QString port = QString::number(proxy.port());
    hooks.girisYap = [real = hooks.girisYap, port](TForm1& f) {
        f.bagc.Params().SetValues(QStringLiteral("Port"), port);
        return real(f);
    };
    TForm1 form(hooks);
    AnaPencereyiBagla(form);
    bool ended = false;
    form.ProgramiBitir = [&](int) { ended = true; };

    Clock::time_point enter;
    int acceptedBefore = 0;
    durnak::testler::ModalSurucu driver;
    driver.sonra<Tgirisform>([&](Tgirisform& g) {
        g.idsi = QString::fromLatin1(durnak::testing::kDemoComputerId);
        g.benihatirla->setChecked(false);
        g.adi->setText(QStringLiteral("DEMO"));
        g.sifre->setText(QString::fromLatin1(durnak::testing::kDemoPassword));
        acceptedBefore = proxy.accepted();
        enter = Clock::now();
        QTest::keyClick(g.sifre, Qt::Key_Return);
    });
    // The advertisement is closed once its picture is in, as a user who looks at it would.
    driver.sonra<Tacilisreklam>([](Tacilisreklam& r) {
        if (r.Button1xxx->isEnabled() && r.Button1->isEnabled()) {
            r.Button1xxx->click();
            return;
        }
        QObject::connect(&r, &Tacilisreklam::resimYuklendi, &r, [&r] { r.Button1xxx->click(); });
    });
    QSignalSpy done(&form, &TForm1::acilisYuklemeleriBitti);
    form.FormCreate();
    if (ended || !(done.count() > 0 || done.wait(60000))) return false;
    figures.signIn.push_back(msSince(enter));
    figures.connections.push_back(proxy.accepted() - acceptedBefore);
    driver.durdur();
    if (!driver.mesajlar.isEmpty()) {
        std::fprintf(stderr, "unexpected messages during the sign-in: %s\n",
                     driver.mesajlar.join(QStringLiteral(" | ")).toStdString().c_str());
        return false;
    }

    for (int i = 0; i < searches; ++i) {
        form.araedit->setText(kSearches[static_cast<std::size_t>(i) % kSearches.size()]);
        const auto start = Clock::now();
        SpeedButton2Click(form);  // what Enter does
        while (!form.araedit->isEnabled()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        figures.search.push_back(msSince(start));
        if (form.stok.RecordCount() == 0) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int iterations = 5;
    int searches = 5;
    int oneWay = 50;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--iterations" && i + 1 < argc) iterations = std::max(1, std::atoi(argv[++i]));
        else if (a == "--searches" && i + 1 < argc) searches = std::max(1, std::atoi(argv[++i]));
        else if (a == "--one-way-ms" && i + 1 < argc) oneWay = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: roundtrip_bench [--iterations N] [--searches N] [--one-way-ms MS]\n");
            return 2;
        }
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    durnak::testing::ServerOptions options;
    options.dbPath = durnak::testing::seededDatabaseCopy();
    durnak::testing::ServerProcess server(options);

    const double rtt = 2.0 * oneWay;
    Figures straight, far;
    durnak::bench::DelayProxy noDelay(server.port(), std::chrono::milliseconds(0));
    durnak::bench::DelayProxy delayed(server.port(), std::chrono::milliseconds(oneWay));
    // A first run of each, not counted: the first window, sign-in and search of a process
    // pay for loading and caching that no later one does.
    Figures warmUp;
    if (!runOnce(server, noDelay, 1, warmUp) || !runOnce(server, delayed, 1, warmUp)) {
        std::fprintf(stderr, "a run did not finish\n");
        return 1;
    }
    // Alternately, so that both see the same load of a shared machine.
    for (int i = 0; i < iterations; ++i) {
        if (!runOnce(server, noDelay, searches, straight) || !runOnce(server, delayed, searches, far)) {
            std::fprintf(stderr, "a run did not finish\n");
            return 1;
        }
    }

    std::printf("round trip %.0f ms; medians of %d sign-ins and %d searches each\n", rtt, iterations,
                iterations * searches);
    std::printf("%-10s %12s %12s %12s %12s\n", "", "no delay ms", "delayed ms", "added ms", "round trips");
    const auto row = [&](const char* name, const std::vector<double>& a, const std::vector<double>& b) {
        const double s = median(a), d = median(b);
        std::printf("%-10s %12.1f %12.1f %12.1f %12.2f\n", name, s, d, d - s, (d - s) / rtt);
    };
    row("sign-in", straight.signIn, far.signIn);
    row("search", straight.search, far.search);
    std::printf("links opened from Enter to start-up done: %d\n",
                far.connections.empty() ? 0 : *std::max_element(far.connections.begin(), far.connections.end()));
    std::fflush(stdout);
    std::_Exit(0);  // windows and kept links go with the process, as the program ends
}
