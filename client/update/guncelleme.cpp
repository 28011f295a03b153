#include "update/guncelleme.hpp"

#include "app/gorunum.hpp"

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHostAddress>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/arkaplan.hpp"
#include "app/dagitim.hpp"
#include "app/sistem.hpp"
#include "app/anapencere.hpp"
#include "durnak/data/numberformat.hpp"
#include "durnak/protocol/setup_signature.hpp"

namespace durnak::client {

namespace {

QString ikiHane(double deger, QChar ondalik)
{
    return QString::number(deger, 'f', 2).replace(QLatin1Char('.'), ondalik);
}

} // namespace

Tdosyaindir::Tdosyaindir(QWidget* AOwner, int _y, QString adres_, QString acikAnahtar_)
    : QDialog(AOwner), adres(adres_.isEmpty() ? QString::fromUtf8(dagitim::kKurulumAdresi) : std::move(adres_)),
      acikAnahtar(acikAnahtar_.isEmpty() ? QString::fromUtf8(dagitim::kGuncellemeAnahtari) : std::move(acikAnahtar_)),
      kendiSurumu(dagitim::kProgramVersiyonu),
      ProgramiBitir(&TForm1::SurecBitir)
{
    setObjectName(QStringLiteral("dosyaindir"));
    setWindowTitle(QStringLiteral("Dosya İndir"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(543, 309);

    auto* duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);

    sLabel1 = new QLabel(this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setAlignment(Qt::AlignCenter);
    sLabel1->setWordWrap(true);
    QFont buyuk(QStringLiteral("DejaVu Sans"));
    buyuk.setPixelSize(27);
    sLabel1->setFont(buyuk);
    sLabel1->setStyleSheet(QStringLiteral("QLabel { color: rgb(67, 76, 88); background: transparent; }"));
    AcikZeminUygula(*this);
    sLabel1->setText(QStringLiteral("Durnak Otomotiv B2B Programının\nYeni versiyonu indirilecektir\nLütfen "
                                    "Bekleyiniz...!\nVersion: %1-%2")
                         .arg(_y)
                         .arg(2));
    duzen->addWidget(sLabel1, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(58);
    auto* alt = new QVBoxLayout(Panel1);
    alt->setContentsMargins(4, 2, 4, 4);
    bilgi = new QLabel(Panel1);
    bilgi->setObjectName(QStringLiteral("bilgi"));
    QFont kalin(QStringLiteral("DejaVu Sans"));
    kalin.setPixelSize(13);
    kalin.setBold(true);
    bilgi->setFont(kalin);
    alt->addWidget(bilgi);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    alt->addWidget(ProgressBar1, 1);
    duzen->addWidget(Panel1);
}

QString Tdosyaindir::IlerlemeMetni(std::int64_t toplam, std::int64_t alinan)
{
    const QChar ondalik = data::DisplayLocale().decimalPoint().at(0);
    const double yuzde = static_cast<double>(alinan) / static_cast<double>(toplam) * 100.0;
    const double mb = 1024.0 * 1024.0;
    return QStringLiteral("Bilgi: %") + ikiHane(yuzde, ondalik) + QStringLiteral("  İndirilen: ") +
           ikiHane(static_cast<double>(alinan) / mb, ondalik) + QLatin1Char('/') +
           ikiHane(static_cast<double>(toplam) / mb, ondalik) + QStringLiteral(" Mb");
}

QString Tdosyaindir::HedefDosya()
{
    const QString klasor = sistem::YerelVeriKlasoru();
    QDir().mkpath(klasor);
    return QDir::cleanPath(klasor + QLatin1Char('/') + QLatin1String(kKurulumDosyasi));
}

void Tdosyaindir::showEvent(QShowEvent* olay)
{
    QDialog::showEvent(olay);
    if (const QScreen* ekran = screen()) move(ekran->availableGeometry().center() - rect().center());
    // Where no window manager activates the window, the download still starts.
    QPointer<Tdosyaindir> pencere(this);
    QTimer::singleShot(0, this, [pencere] {
        if (pencere) pencere->FormActivate();
    });
}

void Tdosyaindir::changeEvent(QEvent* olay)
{
    QDialog::changeEvent(olay);
    if (olay->type() == QEvent::ActivationChange && isActiveWindow()) {
        QPointer<Tdosyaindir> pencere(this);
        QTimer::singleShot(0, this, [pencere] {
            if (pencere) pencere->FormActivate();
        });
    }
}

void Tdosyaindir::NetHTTPClient1ReceiveData(std::int64_t AContentLength, std::int64_t AReadCount, bool& Abort)
{
    (void)Abort;
    if (AContentLength <= 0) return;
    bilgi->setText(IlerlemeMetni(AContentLength, AReadCount));
    // The bar counts in bytes; files over 2 GiB are counted in KiB so that it still fits.
    const int kaydirma = AContentLength > std::numeric_limits<int>::max() ? 10 : 0;
    ProgressBar1->setMaximum(static_cast<int>(AContentLength >> kaydirma));
    ProgressBar1->setValue(static_cast<int>(std::min(AReadCount, AContentLength) >> kaydirma));
}

void Tdosyaindir::NetHTTPClient1RequestError(const QString& AError)
{
    HataVeBitir(QStringLiteral("Hata Oluştu !\nHata: ") + AError);
}

void Tdosyaindir::HataVeBitir(const QString& metin)
{
    QMessageBox kutu(QMessageBox::Critical, QCoreApplication::applicationName(), metin, QMessageBox::NoButton, this);
    kutu.setObjectName(QStringLiteral("indirmeHatasi"));
    kutu.addButton(QStringLiteral("Tamam"), QMessageBox::AcceptRole);
    kutu.exec();
    ProgramiBitir(0);
    // Reached only where the end is replaced (tests).
    done(QDialog::Rejected);
}

bool Tdosyaindir::Indir(const QUrl& url, QByteArray& icerik, bool ilerleme)
{
    QPointer<Tdosyaindir> pencere(this);
    QNetworkAccessManager yonetici;
    if (url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback())
        yonetici.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest istek(url);
    istek.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    istek.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    istek.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    istek.setRawHeader("Accept",
                       "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8");
    istek.setRawHeader("Accept-Language", "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4");
    istek.setRawHeader("User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                                     "Gecko) Chrome/60.0.3112.32 Safari/537.36");
    // Qt asks for compressed content itself and unpacks it.
    istek.setTransferTimeout(60000);
    IstegiHazirla(istek, guvenlik);

    QNetworkReply* yanit = yonetici.get(istek);
    YanitiKoru(*yanit, guvenlik);
    QEventLoop dongu;
    if (ilerleme)
        connect(yanit, &QNetworkReply::downloadProgress, this, [this](qint64 alinan, qint64 toplam) {
            bool durdur = false;
            NetHTTPClient1ReceiveData(toplam, alinan, durdur);
        });
    connect(yanit, &QNetworkReply::finished, &dongu, &QEventLoop::quit);
    if (!yanit->isFinished()) dongu.exec();
    if (!pencere) {
        delete yanit;
        return false;
    }

    const int durum = yanit->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (yanit->error() != QNetworkReply::NoError || durum >= 300) {
        QString hata = KimlikHatasiMi(*yanit) ? QString::fromUtf8(kSunucuKimligiDogrulanamadi) : yanit->errorString();
        if (durum >= 300) {
            const QString neden = yanit->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            hata = QStringLiteral("HTTP %1 %2").arg(durum).arg(neden).trimmed();
        }
        delete yanit;
        NetHTTPClient1RequestError(hata);
        return false;
    }
    icerik = yanit->readAll();
    delete yanit;
    return true;
}

void Tdosyaindir::FormActivate()
{
    if (basladi) return;
    basladi = true;
    QPointer<Tdosyaindir> pencere(this);

    const QString hedef = HedefDosya();
    if (QFile::exists(hedef) && !QFile::remove(hedef)) {
        HataGoster(QStringLiteral("%1 silinemedi.").arg(QDir::toNativeSeparators(hedef)));
        return;
    }
    // A build without the dealer's public key cannot tell his setup from anyone else's.
    if (acikAnahtar.isEmpty()) {
        HataVeBitir(QString::fromUtf8(kDogrulanamadi));
        return;
    }

    // The download holds the window the way a synchronous call would: a local event loop
    // keeps the label, the bar and input alive, and basladi keeps it from starting twice.
    QByteArray imza, icerik;
    if (!Indir(QUrl(adres + QStringLiteral(".sig")), imza, false)) return;
    // The manifest first: an older (or the same) version, even signed, is not downloaded.
    const auto bildirim = protocol::verifiedManifest(std::string_view(imza.constData(), std::size_t(imza.size())),
                                                     acikAnahtar.toStdString());
    if (!bildirim || bildirim->version <= kendiSurumu || bildirim->name != kKurulumDosyasi) {
        HataVeBitir(QString::fromUtf8(kDogrulanamadi));
        return;
    }
    if (!Indir(QUrl(adres), icerik, true)) return;

    // Written under a temporary name and checked as written, so that a half-written or
    // forged file never carries the name that is started.
    const QString gecici = hedef + QStringLiteral(".indiriliyor");
    QFile::remove(gecici);
    QFile dosya(gecici);
    if (!dosya.open(QIODevice::WriteOnly) || dosya.write(icerik) != icerik.size() || !dosya.flush()) {
        const QString neden = dosya.errorString();
        dosya.close();
        QFile::remove(gecici);  // no half-written setup is left to start later
        HataGoster(QStringLiteral("%1 yazılamadı: %2").arg(QDir::toNativeSeparators(hedef), neden));
        return;
    }
    dosya.close();

    QByteArray yazilan;
    if (dosya.open(QIODevice::ReadOnly)) yazilan = dosya.readAll();
    dosya.close();
    const bool dogru = protocol::matchesManifest(*bildirim,
                                                 std::string_view(yazilan.constData(), std::size_t(yazilan.size())));
    if (!dogru || !QFile::rename(gecici, hedef)) {
        QFile::remove(gecici);
        HataVeBitir(QString::fromUtf8(kDogrulanamadi));
        return;
    }
    QFile::setPermissions(hedef, QFile::permissions(hedef) | QFileDevice::ExeOwner | QFileDevice::ExeUser);

    if (!QProcess::startDetached(hedef, {QStringLiteral("/silent")}, QFileInfo(hedef).absolutePath())) {
        HataGoster(QStringLiteral("%1 başlatılamadı.").arg(QDir::toNativeSeparators(hedef)));
        return;
    }
    ProgramiBitir(0);
    // Reached only where the end is replaced (tests): the window is done.
    if (pencere) done(QDialog::Accepted);
}

} // namespace durnak::client
