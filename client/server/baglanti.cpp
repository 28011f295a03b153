#include "server/baglanti.hpp"

#include <algorithm>
#include <iostream>
#include <set>
#include <thread>

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QThread>

#include <boost/json/object.hpp>

#include "durnak/protocol/catalogue.hpp"
#include "durnak/protocol/error.hpp"

namespace durnak::client {

namespace protocol = durnak::protocol;

// ---------------------------------------------------------------------------------------
// TParametreler

TParametreler::TParametreler(const TParametreler& other)
{
    std::lock_guard lock(other.kilit_);
    ogeler_ = other.ogeler_;
}

TParametreler& TParametreler::operator=(const TParametreler& other)
{
    if (this == &other) return *this;
    std::vector<std::pair<QString, QString>> kopya;
    {
        std::lock_guard lock(other.kilit_);
        kopya = other.ogeler_;
    }
    std::lock_guard lock(kilit_);
    ogeler_ = std::move(kopya);
    return *this;
}

QString TParametreler::Values(const QString& ad) const
{
    std::lock_guard lock(kilit_);
    for (const auto& [n, v] : ogeler_)
        if (n.compare(ad, Qt::CaseInsensitive) == 0) return v;
    return {};
}

void TParametreler::SetValues(const QString& ad, const QString& deger)
{
    std::lock_guard lock(kilit_);
    auto it = std::find_if(ogeler_.begin(), ogeler_.end(),
                           [&](const auto& oge) { return oge.first.compare(ad, Qt::CaseInsensitive) == 0; });
    if (deger.isEmpty()) {
        if (it != ogeler_.end()) ogeler_.erase(it);
    } else if (it != ogeler_.end()) {
        it->second = deger;
    } else {
        ogeler_.emplace_back(ad, deger);
    }
}

QStringList TParametreler::Names() const
{
    std::lock_guard lock(kilit_);
    QStringList adlar;
    for (const auto& oge : ogeler_) adlar << oge.first;
    return adlar;
}

int TParametreler::Count() const
{
    std::lock_guard lock(kilit_);
    return static_cast<int>(ogeler_.size());
}

QStringList TParametreler::Text() const
{
    std::lock_guard lock(kilit_);
    QStringList satirlar;
    for (const auto& [n, v] : ogeler_) satirlar << n + u'=' + v;
    return satirlar;
}

// ---------------------------------------------------------------------------------------
// TBaglanti

TBaglanti::TBaglanti()
{
    parametreler_.SetValues(QStringLiteral("HostName"), QStringLiteral("localhost"));
    parametreler_.SetValues(QStringLiteral("Port"), QStringLiteral("9090"));
    parametreler_.SetValues(QStringLiteral("CommunicationProtocol"), QStringLiteral("tcp/ip"));
    parametreler_.SetValues(QStringLiteral("DatasnapContext"), QStringLiteral("datasnap/"));
    parametreler_.SetValues(QStringLiteral("Filters"), QStringLiteral("{}"));
    parametreler_.SetValues(QStringLiteral("DSProxyPort"), QStringLiteral("8090"));
}

TBaglanti::~TBaglanti()
{
    Close();
}

QString TBaglanti::ConnectionName() const
{
    std::lock_guard lock(kilit_);
    return baglantiAdi_;
}

void TBaglanti::SetConnectionName(const QString& ad)
{
    std::lock_guard lock(kilit_);
    baglantiAdi_ = ad;
}

QString TBaglanti::DriverName() const
{
    return QStringLiteral("DataSnap");
}

void TBaglanti::SetToken(const QString& oturumAnahtari)
{
    std::lock_guard lock(oturum_->kilit);
    oturum_->token = oturumAnahtari;
}

QString TBaglanti::Token() const
{
    std::lock_guard lock(oturum_->kilit);
    return oturum_->token;
}

void TBaglanti::SetCredentials(const QString& kullanici, const QString& sifre)
{
    std::lock_guard lock(oturum_->kilit);
    oturum_->token.clear();
    oturum_->user = kullanici;
    oturum_->password = sifre;
}

QString TBaglanti::User() const
{
    std::lock_guard lock(oturum_->kilit);
    return oturum_->user;
}

QString TBaglanti::Password() const
{
    std::lock_guard lock(oturum_->kilit);
    return oturum_->password;
}

void TBaglanti::SetComputerId(const QString& bilgisayarId)
{
    std::lock_guard lock(kilit_);
    computerId_ = bilgisayarId;
}

QString TBaglanti::ComputerId() const
{
    std::lock_guard lock(kilit_);
    return computerId_;
}

void TBaglanti::SetConnectTimeout(std::chrono::milliseconds sure)
{
    std::lock_guard lock(kilit_);
    baglanmaSuresi_ = sure;
}

std::chrono::milliseconds TBaglanti::ConnectTimeout() const
{
    std::lock_guard lock(kilit_);
    return baglanmaSuresi_;
}

void TBaglanti::SetCommunicationTimeout(std::chrono::milliseconds sure)
{
    std::lock_guard lock(kilit_);
    iletisimSuresi_ = sure;
}

std::chrono::milliseconds TBaglanti::CommunicationTimeout() const
{
    std::lock_guard lock(kilit_);
    return iletisimSuresi_;
}

void TBaglanti::SetWelcomeTimeout(std::chrono::milliseconds sure)
{
    std::lock_guard lock(kilit_);
    karsilamaSuresi_ = sure;
}

std::chrono::milliseconds TBaglanti::WelcomeTimeout() const
{
    std::lock_guard lock(kilit_);
    return karsilamaSuresi_;
}

void TBaglanti::SetGuvenlik(const TGuvenlikAyari& ayar)
{
    std::lock_guard lock(kilit_);
    guvenlik_ = ayar;
}

TGuvenlikAyari TBaglanti::Guvenlik() const
{
    std::lock_guard lock(kilit_);
    return guvenlik_;
}

std::unique_ptr<TBaglanti> TBaglanti::Clone() const
{
    auto klon = std::make_unique<TBaglanti>();
    klon->parametreler_ = parametreler_;
    {
        std::lock_guard lock(kilit_);
        klon->baglantiAdi_ = baglantiAdi_;
        klon->computerId_ = computerId_;
        klon->oturum_ = oturum_;
        klon->baglanmaSuresi_ = baglanmaSuresi_;
        klon->iletisimSuresi_ = iletisimSuresi_;
        klon->karsilamaSuresi_ = karsilamaSuresi_;
        klon->guvenlik_ = guvenlik_;
    }
    if (Connected()) klon->Open();
    return klon;
}

namespace {

int milisaniye(std::chrono::milliseconds sure)
{
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(sure.count(), 1, 24 * 3600 * 1000));
}

void ekle(boost::json::object& hedef, std::string_view ad, const QString& deger)
{
    if (!deger.isEmpty()) hedef[ad] = deger.toStdString();
}

} // namespace

namespace {

// A connected link to sunucu:port, encrypted and checked unless the address may be reached
// in clear.
std::unique_ptr<QSslSocket> baglan(const QString& sunucu, quint16 port, const TGuvenlikAyari& guvenlik,
                                   std::chrono::milliseconds sure)
{
    auto soket = std::make_unique<QSslSocket>();
    // No proxy is configured for the server; a system proxy must not reroute the link.
    soket->setProxy(QNetworkProxy::NoProxy);
    const bool duz = guvenlik.DuzMu(sunucu);
    if (duz) {
        soket->connectToHost(sunucu, port);
    } else {
        TlsHazirla(*soket, guvenlik, sunucu, port);
        soket->connectToHostEncrypted(sunucu, port);
    }
    const bool hazir = duz ? soket->waitForConnected(milisaniye(sure)) : soket->waitForEncrypted(milisaniye(sure));
    if (hazir && (duz || BaglantiGuvenliMi(*soket, guvenlik))) return soket;
    // A certificate refused, a pinned key missing, or a peer that does not speak TLS:
    // nothing of ours has been sent, and retrying would meet the same server.
    const bool kimlik = hazir || !soket->sslHandshakeErrors().isEmpty() ||
                        soket->error() == QAbstractSocket::SslHandshakeFailedError;
    const QString neden = soket->error() == QAbstractSocket::SocketTimeoutError ? QStringLiteral("zaman aşımı")
                                                                                 : soket->errorString();
    soket->abort();
    if (kimlik) throw EGuvenlikHatasi();
    throw EBaglantiHatasi(QStringLiteral("Sunucuya bağlanılamadı (%1:%2): %3").arg(sunucu).arg(port).arg(neden));
}

} // namespace

void TBaglanti::Open()
{
    if (Connected()) return;

    const QString sunucu = parametreler_.Values(QStringLiteral("HostName"));
    const QString portMetni = parametreler_.Values(QStringLiteral("Port"));
    bool sayiMi = false;
    const int port = portMetni.toInt(&sayiMi);
    if (!sayiMi || port <= 0 || port > 65535)
        throw EBaglantiHatasi(QStringLiteral("Geçersiz sunucu portu: \"%1\"").arg(portMetni));
    if (sunucu.trimmed().isEmpty()) throw EBaglantiHatasi(QStringLiteral("Sunucu adresi boş"));

    Selam selam;
    std::chrono::milliseconds baglanmaSuresi, karsilamaSuresi;
    TGuvenlikAyari guvenlik;
    {
        std::lock_guard lock(kilit_);
        selam.computerId = computerId_;
        baglanmaSuresi = baglanmaSuresi_;
        karsilamaSuresi = karsilamaSuresi_;
        guvenlik = guvenlik_;
    }
    {
        // With a token the password stays home.
        std::lock_guard lock(oturum_->kilit);
        selam.token = oturum_->token;
        if (selam.token.isEmpty()) {
            selam.user = oturum_->user;
            selam.password = oturum_->password;
        }
    }

    auto soket = baglan(sunucu, static_cast<quint16>(port), guvenlik, baglanmaSuresi);
    // Calls are small request/answer exchanges: do not let Nagle hold them back.
    soket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    soket_ = std::move(soket);
    okuyucu_ = protocol::MessageReader();

    boost::json::object selamMesaji{{"op", protocol::op::Hello}, {"protocol", protocol::kProtocolVersion}};
    ekle(selamMesaji, "token", selam.token);
    ekle(selamMesaji, "user", selam.user);
    ekle(selamMesaji, "password", selam.password);
    ekle(selamMesaji, "computerId", selam.computerId);

    try {
        gonder(protocol::encodeEnvelope(selamMesaji));
    } catch (const std::exception& e) {
        Close();
        throw EBaglantiHatasi(std::string(e.what()));
    }
    linkOturumu_ = selam.token;
    if (!selam.token.isEmpty()) {
        // The session is known: the first call goes out right behind the hello and the
        // welcome is read before its answer, one round trip instead of two.
        karsilamaBekleniyor_ = true;
        acik_ = true;
        return;
    }
    karsilamaOku(karsilamaSuresi);
    acik_ = true;
}

void TBaglanti::karsilamaOku(std::chrono::milliseconds karsilamaSuresi)
{
    try {
        protocol::Envelope yanit = mesajOku(karsilamaSuresi);
        if (yanit.op() == protocol::op::Error) {
            // The server's own text says why it refused (bad token, wrong version, ...).
            try {
                protocol::decodeResult(std::move(yanit));
            } catch (const protocol::ServerError& e) {
                throw EBaglantiHatasi(std::string(e.what()));
            }
        }
        if (yanit.op() != protocol::op::Welcome)
            throw EBaglantiHatasi("Sunucu beklenmeyen bir yanıt verdi: \"" + std::string(yanit.op()) + "\"");
        // A token the server no longer knows opened nothing: the link acts without a session
        // (its calls get the server's session error) and is not kept as one of the session's.
        const auto oturum = yanit.json.find("session");
        if (oturum != yanit.json.end() && oturum->value().is_bool() && !oturum->value().get_bool())
            linkOturumu_.clear();
        // Credentials that opened a session: later connections present its token instead.
        const std::string_view yeniAnahtar = yanit.optionalString("token");
        if (!yeniAnahtar.empty()) {
            linkOturumu_ = QString::fromUtf8(yeniAnahtar.data(), static_cast<qsizetype>(yeniAnahtar.size()));
            std::lock_guard lock(oturum_->kilit);
            oturum_->token = linkOturumu_;
            oturum_->user.clear();
            oturum_->password.clear();
        }
    } catch (const EBaglantiHatasi&) {
        Close();
        throw;
    } catch (const std::exception& e) {
        Close();
        throw EBaglantiHatasi(std::string(e.what()));
    }
}

void TBaglanti::Close()
{
    acik_ = false;
    karsilamaBekleniyor_ = false;
    linkOturumu_.clear();
    if (soket_) {
        OturumBiletiniSakla(*soket_, soket_->peerName(), soket_->peerPort());
        soket_->abort();
        soket_.reset();
    }
    okuyucu_ = protocol::MessageReader();
}

namespace {

// Whether a call whose answer was lost may simply go again: a read, or a write whose retry
// key makes the repeat answer the first outcome. Commands outside the catalogue are not.
bool tekrarlanabilir(std::string_view komut, std::string_view yenidenDenemeAnahtari)
{
    if (!yenidenDenemeAnahtari.empty()) return true;
    const protocol::MethodSpec* tanim = protocol::findCommand(komut);
    return tanim && !tanim->writes;
}

} // namespace

std::vector<protocol::Value> TBaglanti::Cagir(std::string_view komut, const std::vector<protocol::Value>& parametreler,
                                             std::string_view yenidenDenemeAnahtari)
{
    if (!Connected()) throw EBaglantiHatasi(QStringLiteral("Sunucu bağlantısı açık değil"));
    // Encoding errors are ours and leave the link untouched.
    const std::string istek = protocol::encodeCall(komut, parametreler, yenidenDenemeAnahtari);
    protocol::Envelope yanit;
    try {
        try {
            yanit = gidipGel(istek);
        } catch (const EZamanAsimi&) {
            throw;  // a slow server is not helped by the same work once more
        } catch (const EBaglantiHatasi&) {
            // The link broke with the call sent or on its way (a kept link the server closed
            // just then, a restart, a cut line): the call may have been done. What may be
            // repeated goes again once on a new link; any other call's error stands.
            if (!tekrarlanabilir(komut, yenidenDenemeAnahtari)) throw;
            Close();
            Open();
            yanit = gidipGel(istek);
        }
    } catch (const protocol::ProtocolError&) {
        Close();  // the byte stream can no longer be trusted
        throw;
    }
    return protocol::decodeResult(std::move(yanit));
}

protocol::Envelope TBaglanti::gidipGel(const std::string& istek)
{
    gonder(istek);
    if (karsilamaBekleniyor_) {
        karsilamaBekleniyor_ = false;
        karsilamaOku(WelcomeTimeout());
    }
    return mesajOku(CommunicationTimeout());
}

// ---------------------------------------------------------------------------------------
// Kept links

namespace {

struct HavuzOgesi {
    QString anahtar;
    std::unique_ptr<QSslSocket> soket;
    std::chrono::steady_clock::time_point birakildi;
};

struct Havuz {
    std::mutex kilit;
    std::vector<HavuzOgesi> ogeler;
};

// Never destroyed: links still kept at exit are closed by the operating system, not by
// socket destructors running after the application object is gone.
Havuz& havuz()
{
    static Havuz* const h = new Havuz;
    return *h;
}

// Drops links idle for too long; the caller holds the pool's lock. The sockets are closed
// outside the lock by the caller's vector going out of scope, on the caller's thread.
void eskileriAyir(std::vector<HavuzOgesi>& ogeler, std::vector<HavuzOgesi>& atilacak)
{
    const auto sinir = std::chrono::steady_clock::now() - TBaglanti::kHavuzBeklemesi;
    for (auto it = ogeler.begin(); it != ogeler.end();) {
        if (it->birakildi < sinir) {
            atilacak.push_back(std::move(*it));
            it = ogeler.erase(it);
        } else {
            ++it;
        }
    }
}

// A kept link is sound while the server has neither closed it nor sent anything unasked.
bool saglamMi(QSslSocket& soket)
{
    if (soket.state() != QAbstractSocket::ConnectedState || soket.bytesAvailable() > 0) return false;
    // Over TLS the server may still send session tickets: records of the protocol, no data.
    if (soket.waitForReadyRead(0) && soket.bytesAvailable() > 0) return false;
    return soket.state() == QAbstractSocket::ConnectedState;
}

void kapat(std::vector<HavuzOgesi>& atilacak)
{
    for (auto& oge : atilacak) {
        oge.soket->moveToThread(QThread::currentThread());
        oge.soket->abort();
    }
    atilacak.clear();
}

} // namespace

QString TBaglanti::havuzAnahtari(const QString& oturum) const
{
    // A link made in clear never serves a connection that must be encrypted, nor one checked
    // against other pins.
    const QString sunucu = parametreler_.Values(QStringLiteral("HostName"));
    const TGuvenlikAyari guvenlik = Guvenlik();
    const QString tur = guvenlik.DuzMu(sunucu) ? QStringLiteral("duz") : QStringLiteral("tls ") + guvenlik.pinler.join(u' ');
    return sunucu + u'\n' + parametreler_.Values(QStringLiteral("Port")) + u'\n' + ComputerId() + u'\n' + oturum +
           u'\n' + tur;
}

bool TBaglanti::HavuzdanAl()
{
    Close();
    const QString oturum = Token();
    if (oturum.isEmpty()) return false;
    const QString anahtar = havuzAnahtari(oturum);
    for (;;) {
        std::vector<HavuzOgesi> atilacak;
        std::unique_ptr<QSslSocket> soket;
        {
            Havuz& h = havuz();
            std::lock_guard lock(h.kilit);
            eskileriAyir(h.ogeler, atilacak);
            // The most recently given back first: the least likely to have been closed.
            for (auto it = h.ogeler.rbegin(); it != h.ogeler.rend(); ++it) {
                if (it->anahtar == anahtar) {
                    soket = std::move(it->soket);
                    h.ogeler.erase(std::next(it).base());
                    break;
                }
            }
        }
        kapat(atilacak);
        if (!soket) return false;
        soket->moveToThread(QThread::currentThread());
        if (!saglamMi(*soket)) {
            soket->abort();
            continue;
        }
        soket_ = std::move(soket);
        okuyucu_ = protocol::MessageReader();
        linkOturumu_ = oturum;
        acik_ = true;
        return true;
    }
}

void TBaglanti::HavuzaBirak()
{
    const bool saglam = Connected() && !karsilamaBekleniyor_ && !linkOturumu_.isEmpty() && okuyucu_.idle() && soket_ &&
                        soket_->state() == QAbstractSocket::ConnectedState && soket_->bytesAvailable() == 0 &&
                        soket_->bytesToWrite() == 0 && soket_->encryptedBytesToWrite() == 0;
    if (!saglam) {
        Close();
        return;
    }
    // The next new link to this server resumes the session, also while this one is kept.
    OturumBiletiniSakla(*soket_, soket_->peerName(), soket_->peerPort());
    HavuzOgesi oge{havuzAnahtari(linkOturumu_), std::move(soket_), std::chrono::steady_clock::now()};
    Close();
    // Only the owning thread may let go of a socket; the taker pulls it to its own thread.
    oge.soket->moveToThread(nullptr);
    std::vector<HavuzOgesi> atilacak;
    {
        Havuz& h = havuz();
        std::lock_guard lock(h.kilit);
        eskileriAyir(h.ogeler, atilacak);
        if (h.ogeler.size() >= kHavuzBoyutu) {
            atilacak.push_back(std::move(h.ogeler.front()));
            h.ogeler.erase(h.ogeler.begin());
        }
        h.ogeler.push_back(std::move(oge));
    }
    kapat(atilacak);
}

void TBaglanti::baglantiKoptu(const QString& neden)
{
    Close();
    throw EBaglantiHatasi(neden);
}

void TBaglanti::zamanAsimi(const QString& neden)
{
    Close();
    throw EZamanAsimi(neden);
}

void TBaglanti::gonder(const std::string& baytlar)
{
    const int sure = milisaniye(CommunicationTimeout());
    qint64 yazilan = 0;
    const auto boy = static_cast<qint64>(baytlar.size());
    while (yazilan < boy) {
        const qint64 n = soket_->write(baytlar.data() + yazilan, boy - yazilan);
        if (n < 0) baglantiKoptu(QStringLiteral("Sunucuya yazılamadı: %1").arg(soket_->errorString()));
        yazilan += n;
    }
    while (soket_->bytesToWrite() > 0) {
        if (!soket_->waitForBytesWritten(sure)) {
            if (soket_->error() == QAbstractSocket::SocketTimeoutError)
                zamanAsimi(QStringLiteral("Sunucuya gönderim zaman aşımına uğradı"));
            baglantiKoptu(QStringLiteral("Sunucu bağlantısı koptu: %1").arg(soket_->errorString()));
        }
    }
    kuyruguBosalt();
}

// QSslSocket queues work for its thread when it reads. Calls run on pool threads without an
// event loop, where nothing would deliver it: the socket would carry it along each time it
// passes through the pool, every move leaving a dead entry in the thread's queue (which only
// a full delivery clears), so that each later move or deletion of a socket walks a queue that
// grows for the thread's lifetime.
void TBaglanti::kuyruguBosalt()
{
    // The main thread's event loop delivers its own; delivering there in the middle of a call
    // would run queued work of the windows out of turn.
    const QCoreApplication* uygulama = QCoreApplication::instance();
    const bool anaIsParcacigi = uygulama && QThread::currentThread() == uygulama->thread();
    if (!anaIsParcacigi && QThread::currentThread()->loopLevel() == 0) QCoreApplication::sendPostedEvents();
}

protocol::Envelope TBaglanti::mesajOku(std::chrono::milliseconds beklenecek)
{
    constexpr std::size_t kParcaSiniri = 1u << 20;
    const int sure = milisaniye(beklenecek);
    std::string parca;
    for (;;) {
        if (auto mesaj = okuyucu_.next()) {
            kuyruguBosalt();
            return std::move(*mesaj);
        }
        if (soket_->bytesAvailable() <= 0 && !soket_->waitForReadyRead(sure)) {
            if (soket_->error() == QAbstractSocket::SocketTimeoutError)
                zamanAsimi(QStringLiteral("Sunucu zamanında yanıt vermedi"));
            baglantiKoptu(QStringLiteral("Sunucu bağlantısı koptu: %1").arg(soket_->errorString()));
        }
        // Take exactly what the reader still needs, never bytes of a following message.
        const std::size_t istenen = std::max<std::size_t>(okuyucu_.wanted(), 1);
        const auto hazir = static_cast<std::size_t>(soket_->bytesAvailable());
        parca.resize(std::min({istenen, hazir, kParcaSiniri}));
        const qint64 n = soket_->read(parca.data(), static_cast<qint64>(parca.size()));
        if (n <= 0) baglantiKoptu(QStringLiteral("Sunucu bağlantısı koptu: %1").arg(soket_->errorString()));
        okuyucu_.feed(std::string_view(parca.data(), static_cast<std::size_t>(n)));
    }
}

// ---------------------------------------------------------------------------------------
// BaglantiAc

namespace {

std::mutex kancaKilidi;
MesajKancasi mesajKancasi;
BeklemeKancasi beklemeKancasi;

// Messages on screen right now. Loads running side by side that all meet a server that is
// down would each stack the same box on the others; one box says it.
std::set<QString> ekrandakiMesajlar;

void mesajGoster(const BaglantiMesaji& mesaj)
{
    MesajKancasi kanca;
    {
        std::lock_guard lock(kancaKilidi);
        if (!ekrandakiMesajlar.insert(mesaj.metin).second) return;
        kanca = mesajKancasi;
    }
    struct Kapaninca {
        const QString& metin;
        ~Kapaninca()
        {
            std::lock_guard lock(kancaKilidi);
            ekrandakiMesajlar.erase(metin);
        }
    } kapaninca{mesaj.metin};
    if (kanca) kanca(mesaj);
    else std::cerr << "Hata: " << mesaj.metin.toStdString() << std::endl;
}

void bekle(std::chrono::milliseconds sure)
{
    BeklemeKancasi kanca;
    {
        std::lock_guard lock(kancaKilidi);
        kanca = beklemeKancasi;
    }
    if (kanca) kanca(sure);
    else std::this_thread::sleep_for(sure);
}

} // namespace

MesajKancasi MesajKancasiAyarla(MesajKancasi kanca)
{
    std::lock_guard lock(kancaKilidi);
    return std::exchange(mesajKancasi, std::move(kanca));
}

BeklemeKancasi BeklemeKancasiAyarla(BeklemeKancasi kanca)
{
    std::lock_guard lock(kancaKilidi);
    return std::exchange(beklemeKancasi, std::move(kanca));
}

bool BaglantiAc(TBaglanti& baglanti, int mesajFlag)
{
    baglanti.Close();
    bool sonuc = false;
    int sayac = 0;
    while (true) {
        try {
            baglanti.Open();
            sonuc = true;
            break;
        } catch (const EGuvenlikHatasi&) {
            baglanti.Close();
            if (mesajFlag != 1) throw;
            mesajGoster(BaglantiMesaji{QString::fromUtf8(kSunucuKimligiDogrulanamadi), kMesajHata, {kDugmeTamam},
                                       kDugmeTamam});
            return false;
        } catch (const std::exception&) {
            baglanti.Close();
            sonuc = false;
        }
        ++sayac;
        bekle(kBaglantiBeklemesi);
        if (sayac >= kBaglantiDenemeSayisi) break;
    }
    if (!sonuc && mesajFlag == 1)
        mesajGoster(BaglantiMesaji{QString::fromUtf8(kBaglantiKurulamiyor), kMesajHata, {kDugmeTamam}, kDugmeTamam});
    return sonuc;
}

} // namespace durnak::client
