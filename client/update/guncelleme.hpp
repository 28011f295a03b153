#pragma once

// The update window: downloads the dealer's signed manifest of the setup and the setup
// program, saves it in the local data folder, and only when the manifest's signature checks
// out, it names a version newer than this program's, and the setup is exactly the one it
// names (size and SHA-256) starts it silently and ends the running program so that the setup
// can replace it.

#include <cstdint>
#include <functional>

#include <QDialog>
#include <QString>
#include <QUrl>

#include "server/guvenlik.hpp"

class QFrame;
class QLabel;
class QProgressBar;

namespace durnak::client {

inline constexpr const char* kKurulumDosyasi = "DurnakOtoSetup.exe";
inline constexpr const char* kDogrulanamadi = "Güncelleme dosyası doğrulanamadı.";

class Tdosyaindir : public QDialog {
    Q_OBJECT

public:
    // `_y` is the version the server announced; `adres` the setup's download address and
    // `acikAnahtar` the hex public key its signature must check out against (the build-time
    // values unless given; without a key no update is run).
    Tdosyaindir(QWidget* AOwner, int _y, QString adres = {}, QString acikAnahtar = {});

    // Starts the download the first time the window becomes active.
    void FormActivate();
    // Progress of the download: both lengths in bytes, the total 0 or less when unknown.
    void NetHTTPClient1ReceiveData(std::int64_t AContentLength, std::int64_t AReadCount, bool& Abort);
    void NetHTTPClient1RequestError(const QString& AError);

    // "Bilgi: %50,00  İndirilen: 1,25/2,50 Mb" in the display locale.
    static QString IlerlemeMetni(std::int64_t toplam, std::int64_t alinan);
    // The local (non-roaming) data folder + "/DurnakOtoSetup.exe".
    static QString HedefDosya();

    bool basladi = false;
    QString adres;
    QString acikAnahtar;
    // This program's version: a setup of it or an older one is never run (no rollback).
    int kendiSurumu;
    // What the download server must prove over https (the deployment's pins).
    TGuvenlikAyari guvenlik;
    // Ends the process; tests replace it.
    std::function<void(int)> ProgramiBitir;

    QLabel* sLabel1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* bilgi = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

private:
    // A failed download: the message, then the end of the program.
    void HataVeBitir(const QString& metin);
    // GET of `url` into `icerik`, holding the window like a synchronous call; false after
    // a reported error (the program has been ended) or when the window went away.
    bool Indir(const QUrl& url, QByteArray& icerik, bool ilerleme);

protected:
    void changeEvent(QEvent* olay) override;
    void showEvent(QShowEvent* olay) override;
};

} // namespace durnak::client
