#pragma once

// The connection to the application server (`bagc` on the main window) and BaglantiAc,
// its open-with-retries rule. A connection is a name=value configuration plus, while
// open, one link that has passed the hello exchange: TLS, or in clear where the security
// settings allow it for the address (server/guvenlik.hpp). Blocking I/O only, so it works
// on any thread without an event loop; one thread uses a connection at a time and opens
// and closes it on that thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "durnak/protocol/envelope.hpp"
#include "durnak/protocol/value.hpp"
#include "server/guvenlik.hpp"

class QSslSocket;

namespace durnak::client {

// A connection that cannot be opened, or a link that broke or timed out during a call.
// Of the ordinary error family, so BaglantiAc counts it as a failed attempt.
class EBaglantiHatasi : public std::runtime_error {
public:
    explicit EBaglantiHatasi(const QString& metin) : std::runtime_error(metin.toStdString()) {}
    explicit EBaglantiHatasi(const std::string& metin) : std::runtime_error(metin) {}
};

// A server that could not prove who it is (certificate or pinned key). Another attempt would
// meet the same server: BaglantiAc stops at once and says so instead of retrying.
class EGuvenlikHatasi : public EBaglantiHatasi {
public:
    EGuvenlikHatasi() : EBaglantiHatasi(QString::fromUtf8(kSunucuKimligiDogrulanamadi)) {}
};

// Name=value parameters; names compare without regard to case. Reading a missing name
// gives empty text, writing empty text removes the name. Safe to read from one thread
// while another writes (a background step clones `bagc` while the main thread works).
// The server did not answer, or did not take our bytes, within the communication time-out.
// The call is not repeated: a slow server is not helped by the same work once more.
class EZamanAsimi : public EBaglantiHatasi {
public:
    using EBaglantiHatasi::EBaglantiHatasi;
};

class TParametreler {
public:
    TParametreler() = default;
    TParametreler(const TParametreler& other);
    TParametreler& operator=(const TParametreler& other);

    QString Values(const QString& ad) const;
    void SetValues(const QString& ad, const QString& deger);
    QStringList Names() const;
    int Count() const;
    // "Name=Value" lines in insertion order.
    QStringList Text() const;

private:
    mutable std::mutex kilit_;
    std::vector<std::pair<QString, QString>> ogeler_;
};

class TBaglanti {
public:
    static constexpr std::chrono::milliseconds kVarsayilanBaglanmaSuresi{3000};
    static constexpr std::chrono::milliseconds kVarsayilanIletisimSuresi{60000};
    // A server that takes the link but does not greet is hung: no reason to wait a minute
    // for each of the open attempts.
    static constexpr std::chrono::milliseconds kVarsayilanKarsilamaSuresi{5000};

    TBaglanti();
    ~TBaglanti();
    TBaglanti(const TBaglanti&) = delete;
    TBaglanti& operator=(const TBaglanti&) = delete;

    QString ConnectionName() const;
    void SetConnectionName(const QString& ad);
    QString DriverName() const;
    bool LoginPrompt() const { return false; }

    TParametreler& Params() { return parametreler_; }
    const TParametreler& Params() const { return parametreler_; }

    // What the hello carries besides the protocol version; empty fields are not sent.
    // Token and typed credentials are shared with every clone. A welcome that opens a
    // session stores its token here and forgets the credentials, so after sign-in on any
    // copy all of them present the token and the computer ID only: the password is not
    // kept for the rest of the run, and a session ended by the server (password reset)
    // cannot turn later connections into failed sign-ins.
    void SetToken(const QString& oturumAnahtari);
    QString Token() const;
    // Typed credentials start a new sign-in: a token held so far is dropped.
    void SetCredentials(const QString& kullanici, const QString& sifre);
    QString User() const;
    QString Password() const;
    void SetComputerId(const QString& bilgisayarId);
    QString ComputerId() const;

    void SetConnectTimeout(std::chrono::milliseconds sure);
    std::chrono::milliseconds ConnectTimeout() const;
    // Longest wait for the server's answer or for our bytes to leave.
    void SetCommunicationTimeout(std::chrono::milliseconds sure);
    std::chrono::milliseconds CommunicationTimeout() const;
    // Longest wait for the welcome after the hello.
    void SetWelcomeTimeout(std::chrono::milliseconds sure);
    std::chrono::milliseconds WelcomeTimeout() const;

    // How the server must prove who it is; TLS with the system's trust store unless set.
    void SetGuvenlik(const TGuvenlikAyari& ayar);
    TGuvenlikAyari Guvenlik() const;

    // Same driver, parameters, hello fields, time-outs and security, its own link; opened at once
    // when this connection is open.
    std::unique_ptr<TBaglanti> Clone() const;

    // Connects to HostName:Port (TLS unless the address may be reached in clear) and
    // exchanges hello/welcome; throws EBaglantiHatasi, EGuvenlikHatasi when the server's
    // certificate does not check out (nothing has been sent then).
    // Opening an open connection does nothing.
    void Open();
    // Harmless on a closed connection.
    void Close();
    bool Connected() const { return acik_.load(); }

    // Kept links: a frame gives its link back instead of closing it, and the next frame of
    // the same server and session, on any thread, takes it instead of a new TCP handshake
    // and hello. Closes this connection first; true when it is now open on a kept link
    // that still looks sound (the server has not closed it). Only links of a session are
    // kept: a sign-in always makes its own hello.
    bool HavuzdanAl();
    // Gives a sound open link back to the pool (at most kHavuzBoyutu are kept, each for at
    // most kHavuzBeklemesi idle, shorter than the server's idle time-out); any other link is
    // closed. The connection is closed afterwards.
    void HavuzaBirak();
    static constexpr std::size_t kHavuzBoyutu = 4;
    static constexpr std::chrono::seconds kHavuzBeklemesi{30};

    // One remote call: sends the command with its parameters and returns the answer's
    // values (out parameters by position, the result last). An error envelope raises
    // protocol::ServerError and leaves the link open; a broken or timed-out link raises
    // EBaglantiHatasi and a malformed answer protocol::ProtocolError, both closing it.
    // When the link breaks after the call has gone out, its answer is lost: a read (see
    // protocol::MethodSpec::writes), or a write with a retry key (protocol::isRetryKey, the
    // repeat gets the first outcome), goes again once on a new link; other calls raise
    // EBaglantiHatasi, as does a time-out (EZamanAsimi).
    std::vector<protocol::Value> Cagir(std::string_view komut, const std::vector<protocol::Value>& parametreler,
                                       std::string_view yenidenDenemeAnahtari = {});

private:
    struct Selam {
        QString token;
        QString user;
        QString password;
        QString computerId;
    };
    // Shared by a connection and its clones.
    struct OrtakOturum {
        std::mutex kilit;
        QString token;
        QString user;
        QString password;
    };

    void gonder(const std::string& baytlar);
    protocol::Envelope mesajOku(std::chrono::milliseconds sure);
    void kuyruguBosalt();
    [[noreturn]] void baglantiKoptu(const QString& neden);
    [[noreturn]] void zamanAsimi(const QString& neden);
    // Sends a call and reads its answer (and a welcome still due before it).
    protocol::Envelope gidipGel(const std::string& istek);
    QString havuzAnahtari(const QString& oturum) const;
    // Reads and applies the welcome; closes the link and throws EBaglantiHatasi on a refusal.
    void karsilamaOku(std::chrono::milliseconds sure);

    mutable std::mutex kilit_;  // guards the fields below that a clone reads
    QString baglantiAdi_ = QStringLiteral("DataSnapCONNECTION");
    QString computerId_;
    std::chrono::milliseconds baglanmaSuresi_ = kVarsayilanBaglanmaSuresi;
    std::chrono::milliseconds iletisimSuresi_ = kVarsayilanIletisimSuresi;
    std::chrono::milliseconds karsilamaSuresi_ = kVarsayilanKarsilamaSuresi;
    TGuvenlikAyari guvenlik_;

    std::shared_ptr<OrtakOturum> oturum_ = std::make_shared<OrtakOturum>();

    TParametreler parametreler_;
    std::unique_ptr<QSslSocket> soket_;
    protocol::MessageReader okuyucu_;
    std::atomic<bool> acik_{false};
    QString linkOturumu_;     // the session the open link's hello is under, empty for none
    bool karsilamaBekleniyor_ = false;  // the hello went out with a token; its welcome is still unread
};

// The one message BaglantiAc shows, as the shell's message dialog takes it:
// kind, buttons and focused button by their ordinals.
struct BaglantiMesaji {
    QString metin;
    int tur = 0;                // 0 warning, 1 error, 2 information, 3 question
    std::vector<int> dugmeler;  // Yes 0, No 1, OK 2, Cancel 3, ...
    int odak = 2;
};

inline constexpr int kMesajHata = 1;
inline constexpr int kDugmeTamam = 2;
inline constexpr int kBaglantiDenemeSayisi = 11;
inline constexpr std::chrono::milliseconds kBaglantiBeklemesi{500};
inline const char* const kBaglantiKurulamiyor = "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!";

// Shows a message; the application shell installs one that runs its dialog on the main
// thread and waits for it. Without one the text goes to standard error.
using MesajKancasi = std::function<void(const BaglantiMesaji&)>;
// Waits between attempts; the default sleeps.
using BeklemeKancasi = std::function<void(std::chrono::milliseconds)>;

// Both return the hook they replace; an empty function restores the default.
MesajKancasi MesajKancasiAyarla(MesajKancasi kanca);
BeklemeKancasi BeklemeKancasiAyarla(BeklemeKancasi kanca);

// Closes the connection, then tries to open it up to 11 times with a 500 ms pause after
// each failed attempt (also the last). Only errors of the ordinary family (std::exception)
// count as failed attempts; others pass through. With mesajFlag 1 a failure shows
// "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!" once. True when the connection is open.
// A server whose certificate does not check out ends the attempts at once: with mesajFlag 1
// its message is shown and the result is false, otherwise EGuvenlikHatasi goes to the caller.
bool BaglantiAc(TBaglanti& baglanti, int mesajFlag);

} // namespace durnak::client
