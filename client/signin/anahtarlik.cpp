#include "signin/anahtarlik.hpp"

#include <memory>

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace durnak::client::anahtarlik {

namespace {

const char* const kServis = "durnakotomotiv";
const char* const kAnahtar = "kullanici/sifre";

// Runs the job to its end. A keyring that does not answer within the time counts as none;
// the job is then let go, to end on its own and delete itself.
TAnahtarlikSonucu calistir(std::unique_ptr<QKeychain::Job>& is)
{
    is->setAutoDelete(false);
    is->setInsecureFallback(false);  // never a file in clear instead
    is->setKey(QString::fromLatin1(kAnahtar));
    QEventLoop dongu;
    bool bitti = false;
    QObject::connect(is.get(), &QKeychain::Job::finished, &dongu, [&] {
        bitti = true;
        dongu.quit();
    });
    QTimer::singleShot(30000, &dongu, &QEventLoop::quit);
    is->start();
    if (!bitti) dongu.exec();
    if (!bitti) {
        is.release()->setAutoDelete(true);
        return TAnahtarlikSonucu::Ulasilamaz;
    }
    switch (is->error()) {
    case QKeychain::NoError: return TAnahtarlikSonucu::Tamam;
    case QKeychain::EntryNotFound: return TAnahtarlikSonucu::Yok;
    default: return TAnahtarlikSonucu::Ulasilamaz;
    }
}

} // namespace

TAnahtarlikSonucu SifreOku(QString& sifre)
{
    auto* okuma = new QKeychain::ReadPasswordJob(QString::fromLatin1(kServis));
    std::unique_ptr<QKeychain::Job> is(okuma);
    const TAnahtarlikSonucu sonuc = calistir(is);
    if (sonuc == TAnahtarlikSonucu::Tamam) sifre = okuma->textData();
    return sonuc;
}

TAnahtarlikSonucu SifreYaz(const QString& sifre)
{
    auto* yazma = new QKeychain::WritePasswordJob(QString::fromLatin1(kServis));
    yazma->setTextData(sifre);
    std::unique_ptr<QKeychain::Job> is(yazma);
    return calistir(is);
}

TAnahtarlikSonucu SifreSil()
{
    std::unique_ptr<QKeychain::Job> is(new QKeychain::DeletePasswordJob(QString::fromLatin1(kServis)));
    const TAnahtarlikSonucu sonuc = calistir(is);
    return sonuc == TAnahtarlikSonucu::Yok ? TAnahtarlikSonucu::Tamam : sonuc;
}

} // namespace durnak::client::anahtarlik
