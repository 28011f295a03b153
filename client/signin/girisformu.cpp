/*
 * Runs the sign-in dialog: it fills the name and the remember choice from the [kullanici] section
 * of ayar.ini and the password from the keyring, and writes them back after a successful sign-in.
 * A click on Giriş starts a background lookup of the external address. Devamet then picks the
 * inner or public server and runs the account check on a clone of bagim on a worker. bitir
 * compares the returned record with what was typed and goes on to the update window, the request
 * form or the customer pick. bagim and Bilgim must be set before Giriş does anything. The iptal_
 * flag is shared with every worker step, and QPointer guards let a closed window ignore late
 * results.
 */
#include "signin/girisformu.hpp"

#include <chrono>
#include <thread>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "durnak/protocol/credentials.hpp"
#include "app/arkaplan.hpp"
#include "app/dagitim.hpp"
#include "app/simgeler.hpp"
#include "app/anapencere.hpp"
#include "app/istasyon.hpp"
#include "app/mesajlar.hpp"
#include "server/cagri.hpp"
#include "signin/anahtarlik.hpp"
#include "signin/istekformuac.hpp"
#include "update/guncelleme.hpp"

namespace durnak::client {

namespace {

// Shown by Devamet when the external address lookup ends with empty text.
const char* const kBilgiEksik = "Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !";
const char* const kKurulamadi = "Bağlantı Kurulamadı !";
const char* const kHatali = "Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !";
const char* const kIstekFormuBasligi = "Durnak Otomotiv B2B İstek Formu";
// The section name is compared without regard to case by both the reader and the writer.
const char* const kBolum = "kullanici";

// True only for "localhost" or a literal loopback address; any other host name is not resolved, so
// it keeps whatever proxy applies.
bool dongudeMi(const QUrl& adres)
{
    const QString ana = adres.host();
    return ana == QLatin1String("localhost") || QHostAddress(ana).isLoopback();
}

// One GET with the two time-outs; true with the body when it succeeded.
bool tekDeneme(const QString& adres, const std::atomic<bool>* iptal, const TGuvenlikAyari& guvenlik, QString& govde)
{
    using namespace std::chrono_literals;
    // The manager lives on this call's stack, so the request must end inside the call; the nested
    // event loop below ensures that.
    QNetworkAccessManager yonetici;
    const QUrl url(adres);
    // A proxy configured for the internet must not stand between us and a local service.
    if (dongudeMi(url)) yonetici.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest istek(url);
    // Redirects are followed, except one from https to http.
    istek.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Each try goes to the network and is never answered from the cache, so the current address is
    // seen.
    istek.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    IstegiHazirla(istek, guvenlik);
    QNetworkReply* yanit = yonetici.get(istek);
    // Applied to the reply before the loop below runs.
    YanitiKoru(*yanit, guvenlik);

    QEventLoop dongu;
    QTimer sure;
    sure.setSingleShot(true);
    // The time-out aborts the reply; abort ends it with an error, which emits finished, so the
    // loop quits and the result is false.
    QObject::connect(&sure, &QTimer::timeout, yanit, &QNetworkReply::abort);
    // Connecting may take 15 s; once the request is out, every gap in the answer 1.5 s.
    QObject::connect(yanit, &QNetworkReply::requestSent, &sure, [&sure] { sure.start(1500ms); });
    // Each piece of data restarts the 1.5 s timer, so a slow but steady body never times out; only
    // a 1.5 s silence does.
    QObject::connect(yanit, &QNetworkReply::readyRead, &sure, [&sure] { sure.start(1500ms); });
    QTimer iptalKontrolu;
    // An atomic has no signal, so the flag is polled every 100 ms; with the reply as context, the
    // connection ends when the reply is deleted.
    QObject::connect(&iptalKontrolu, &QTimer::timeout, yanit, [yanit, iptal] {
        if (iptal && iptal->load()) yanit->abort();
    });
    QObject::connect(yanit, &QNetworkReply::finished, &dongu, &QEventLoop::quit);
    sure.start(15000ms);
    iptalKontrolu.start(100ms);
    // A reply that has already finished would never emit the quit again, and exec would wait
    // forever.
    if (!yanit->isFinished()) dongu.exec();

    // Status 0 means there was no HTTP status, and it is accepted when there is no error; for
    // example 204 passes, while 404 fails.
    const int durum = yanit->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool tamam = yanit->error() == QNetworkReply::NoError && (durum == 0 || (durum >= 200 && durum < 300));
    if (tamam) govde = QString::fromUtf8(yanit->readAll()).trimmed();
    // Deleted here, before the manager goes out of scope at return.
    delete yanit;
    return tamam;
}

// Splits an INI line "key=value" (keys compare without regard to case, as Windows does).
bool anahtarSatiri(const QString& satir, QString& anahtar, QString& deger)
{
    const int esit = satir.indexOf(QLatin1Char('='));
    // Rejects lines without '=' and lines starting with it; "  =x" passes here but fails on the
    // empty trimmed key below.
    if (esit <= 0) return false;
    anahtar = satir.left(esit).trimmed();
    deger = satir.mid(esit + 1).trimmed();
    return !anahtar.isEmpty();
}

// var reports only whether the file exists; a file that exists but cannot be opened gives var true
// and no lines.
QStringList satirlariOku(const QString& dosya, bool& var)
{
    QFile f(dosya);
    var = f.exists();
    if (!var || !f.open(QIODevice::ReadOnly)) return {};
    QString metin = QString::fromUtf8(f.readAll());
    // A leading byte order mark is dropped so that a header on the first line is still recognised.
    if (metin.startsWith(QChar(0xFEFF))) metin.remove(0, 1);
    metin.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList satirlar = metin.split(QLatin1Char('\n'));
    // Drops the empty piece that a final newline leaves, so a read followed by a write (which adds
    // '\n') does not grow the file by a blank line on each save.
    if (!satirlar.isEmpty() && satirlar.last().isEmpty()) satirlar.removeLast();
    return satirlar;
}

// Only the outer brackets count, and the name is trimmed: "[ kullanici ]" yields "kullanici".
bool bolumBasligiMi(const QString& satir, QString* ad = nullptr)
{
    const QString t = satir.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']'))) return false;
    if (ad) *ad = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// A text typed into a field that forces capitals, by the one rule the server and the admin
// tool store names and passwords by (İ and ı as I, unlike QString::toUpper).
void buyukHarfeZorla(QLineEdit* alan)
{
    // textEdited fires only for user edits and not for setText, so the setText below does not
    // trigger the handler again.
    QObject::connect(alan, &QLineEdit::textEdited, alan, [alan](const QString& metin) {
        const QString buyuk = QString::fromStdString(durnak::protocol::signInText(metin.toStdString()));
        if (buyuk == metin) return;
        // ß becomes SS: the cursor moves on past what the change added before it.
        const int imlec = alan->cursorPosition() + int(buyuk.size() - metin.size());
        alan->setText(buyuk);
        alan->setCursorPosition(imlec);
    });
}

// The "standard" warning box of the key checks: beep, one OK button.
void uyariKutusu(QWidget* sahip, const QString& metin)
{
    // The box is modal; exec returns only after it is closed.
    QApplication::beep();
    QMessageBox kutu(QMessageBox::Warning, QCoreApplication::applicationName(), metin, QMessageBox::NoButton, sahip);
    kutu.addButton(QStringLiteral("Tamam"), QMessageBox::AcceptRole);
    kutu.exec();
}

} // namespace

// Aggregate initialisation: the order of the values must follow the member order of
// TGirisAdresleri.
TGirisAdresleri TGirisAdresleri::Varsayilan()
{
    return {QString::fromUtf8(dagitim::kGenelSunucu), QString::fromUtf8(dagitim::kYerelSunucu),
            QString::fromUtf8(dagitim::kWebSitesi), QString::fromUtf8(dagitim::kIpAdresimNe),
            QString::fromUtf8(dagitim::kKurulumAdresi), QString::fromUtf8(dagitim::kGuncellemeAnahtari),
            dagitim::SunucuGuvenligi()};
}

TGuvenlikAyari TGirisAdresleri::IpServisiGuvenligi() const
{
    // The dealer's pins are for the dealer's hosts; another service is judged by the trust
    // store alone.
    const QString ana = QUrl(ipAdresimNe).host();
    // The host of the lookup URL is compared with the two server addresses as written and with the
    // web site's host; any other host gets empty security settings.
    const bool bayinin = !ana.isEmpty() && (ana.compare(genelSunucu, Qt::CaseInsensitive) == 0 ||
                                            ana.compare(yerelSunucu, Qt::CaseInsensitive) == 0 ||
                                            ana.compare(QUrl(webSitesi).host(), Qt::CaseInsensitive) == 0);
    return bayinin ? guvenlik : TGuvenlikAyari{};
}

QString DisIpAl(const QString& adres, const std::atomic<bool>* iptal, const TGuvenlikAyari& guvenlik)
{
    using namespace std::chrono_literals;
    // With a null iptal this returns only after a successful try.
    for (;;) {
        QString govde;
        if (tekDeneme(adres, iptal, guvenlik, govde)) return govde;
        // Wait a second in small steps so that an abandoned lookup ends soon.
        for (int i = 0; i < 10; ++i) {
            if (iptal && iptal->load()) return {};
            std::this_thread::sleep_for(100ms);
        }
        // Checked again after the wait, so a cancel during the last step does not start another
        // try of up to 15 s.
        if (iptal && iptal->load()) return {};
    }
}

// --- ayar.ini ----------------------------------------------------------------------------

QString AyarDosyasi()
{
    return VeriKlasoru() + QStringLiteral("/ayar.ini");
}

bool AyarOku(const QString& dosya, TGirisAyari& ayar)
{
    bool var = false;
    const QStringList satirlar = satirlariOku(dosya, var);
    // Reset before the existence check, so a missing file leaves the defaults (empty text, hatirla
    // true).
    ayar = TGirisAyari{};
    if (!var) return false;
    bool bolumde = false;
    for (const QString& satir : satirlar) {
        QString ad;
        if (bolumBasligiMi(satir, &ad)) {
            // Only keys under [kullanici] count; when the section appears twice, later values
            // override earlier ones.
            bolumde = ad.compare(QLatin1String(kBolum), Qt::CaseInsensitive) == 0;
            continue;
        }
        QString anahtar, deger;
        if (!bolumde || !anahtarSatiri(satir, anahtar, deger)) continue;
        if (anahtar.compare(QLatin1String("isim"), Qt::CaseInsensitive) == 0)
            ayar.isim = deger;
        else if (anahtar.compare(QLatin1String("sifre"), Qt::CaseInsensitive) == 0)
            ayar.sifre = deger;
        else if (anahtar.compare(QStringLiteral("hatırla"), Qt::CaseInsensitive) == 0) {
            // A Boolean with default true: 0 and false are false, other numbers true.
            const QString d = deger.toLower();
            bool sayi = false;
            // "2" gives true, "0" false, "TRUE" true after toLower, and "yes" leaves the earlier
            // value unchanged.
            const int n = d.toInt(&sayi);
            if (sayi)
                ayar.hatirla = n != 0;
            else if (d == QLatin1String("true"))
                ayar.hatirla = true;
            else if (d == QLatin1String("false"))
                ayar.hatirla = false;
        }
    }
    // True whenever the file exists, even without the section.
    return true;
}

bool AyarYaz(const QString& dosya, const TGirisAyari& ayar)
{
    bool var = false;
    QStringList satirlar = satirlariOku(dosya, var);
    // A value is written on one line; line breaks cannot be part of it.
    auto tekSatir = [](QString s) { return s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    // The order here matches the indexes of yazildi.
    const std::pair<QString, QString> degerler[] = {{QStringLiteral("isim"), tekSatir(ayar.isim)},
                                                     {QStringLiteral("sifre"), tekSatir(ayar.sifre)},
                                                     {QStringLiteral("hatırla"), ayar.hatirla ? "1" : "0"}};
    bool yazildi[3] = {false, false, false};

    // bolumBasi is the first [kullanici] header and bolumSonu the next header after it, or the
    // end; for lines "[a]","x=1","[kullanici]","isim=A","[b]" they are 2 and 4.
    int bolumBasi = -1;
    int bolumSonu = satirlar.size();
    for (int i = 0; i < satirlar.size(); ++i) {
        QString ad;
        if (!bolumBasligiMi(satirlar[i], &ad)) continue;
        if (bolumBasi >= 0) {
            bolumSonu = i;
            break;
        }
        if (ad.compare(QLatin1String(kBolum), Qt::CaseInsensitive) == 0) bolumBasi = i;
    }
    // Without the section, a header is appended at the end, after a blank separator line unless
    // the file already ends with one.
    if (bolumBasi < 0) {
        if (!satirlar.isEmpty() && !satirlar.last().trimmed().isEmpty()) satirlar << QString();
        satirlar << QStringLiteral("[%1]").arg(QLatin1String(kBolum));
        bolumBasi = satirlar.size() - 1;
        bolumSonu = satirlar.size();
    }
    // Each matching line in the section is overwritten, duplicates included, and the key takes the
    // writer's spelling.
    for (int i = bolumBasi + 1; i < bolumSonu; ++i) {
        QString anahtar, deger;
        if (!anahtarSatiri(satirlar[i], anahtar, deger)) continue;
        for (int k = 0; k < 3; ++k)
            if (anahtar.compare(degerler[k].first, Qt::CaseInsensitive) == 0) {
                satirlar[i] = degerler[k].first + QLatin1Char('=') + degerler[k].second;
                yazildi[k] = true;
            }
    }
    // Missing keys go after the last non-blank line of the section.
    int yer = bolumSonu;
    while (yer > bolumBasi + 1 && satirlar[yer - 1].trimmed().isEmpty()) --yer;
    // yer is incremented on each insert, so missing keys keep the order isim, sifre, hatırla ahead
    // of any trailing blank lines.
    for (int k = 0; k < 3; ++k)
        if (!yazildi[k]) satirlar.insert(yer++, degerler[k].first + QLatin1Char('=') + degerler[k].second);

    // The data folder's parent may be missing on a fresh account.
    QDir().mkpath(QFileInfo(dosya).absolutePath());
    // QSaveFile writes aside and replaces the file only on commit, so a failed write leaves the
    // old file as it was.
    QSaveFile f(dosya);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The password is kept in plain text: only its owner may read the file.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write((satirlar.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!f.commit()) return false;
    // The owner-only mode is applied to the committed file at its final path as well.
    QFile::setPermissions(dosya, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// --- Tgirisform --------------------------------------------------------------------------

Tgirisform::Tgirisform(QWidget* sahip, TGirisAdresleri adresler_)
    : QDialog(sahip), adresler(std::move(adresler_)), ProgramiBitir(&TForm1::SurecBitir),
      iptal_(std::make_shared<std::atomic<bool>>(false))
{
    setObjectName(QStringLiteral("girisform"));
    setWindowTitle(QStringLiteral("Giriş"));
    // A fixed border with only the close box; no parent window, so it has its own taskbar
    // entry while the main window is not shown yet.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The fixed size matches the absolute geometries used for every widget below.
    setFixedSize(368, 550);
    QFont yazi(QStringLiteral("DejaVu Sans"));
    yazi.setPixelSize(13);
    setFont(yazi);

    // Created first, so every widget created later is drawn above this full-window background.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 368, 550);
    {
        QPixmap resim(368, 550);
        QPainter boya(&resim);
        QLinearGradient renk(0, 0, 0, 550);
        renk.setColorAt(0, QColor(236, 241, 248));
        renk.setColorAt(1, QColor(190, 205, 228));
        boya.fillRect(resim.rect(), renk);
        const QPixmap logo = LogoResmi(96);
        // The logo is centred 40 px from the top; a 96 px wide logo lands at x = (368 - 96) / 2 =
        // 136.
        boya.drawPixmap((368 - logo.width()) / 2, 40, logo);
        // The painter is ended before the pixmap is handed to the label.
        boya.end();
        Image1->setPixmap(resim);
    }

    const QString etiketStili =
        QStringLiteral("QLabel { background-color: rgb(26, 89, 168); color: white; font-weight: bold; }");
    Label1 = new QLabel(QStringLiteral(" Kullanıcı Adı:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(etiketStili);
    Label1->setGeometry(40, 190, 288, 24);
    adi = new QLineEdit(this);
    adi->setObjectName(QStringLiteral("adi"));
    adi->setGeometry(40, 214, 288, 28);
    Label2 = new QLabel(QStringLiteral(" Şifre:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(etiketStili);
    Label2->setGeometry(40, 254, 288, 24);
    sifre = new QLineEdit(this);
    sifre->setObjectName(QStringLiteral("sifre"));
    sifre->setEchoMode(QLineEdit::Password);
    sifre->setGeometry(40, 278, 288, 28);
    // Both fields, the password included, are forced to capitals.
    buyukHarfeZorla(adi);
    buyukHarfeZorla(sifre);

    benihatirla = new QCheckBox(QStringLiteral("Beni hatırla"), this);
    benihatirla->setObjectName(QStringLiteral("benihatirla"));
    // Checked by default; AyarYukle may clear it from the file.
    benihatirla->setChecked(true);
    benihatirla->setGeometry(40, 314, 288, 22);
    // Dark text on the light sign-in background.
    benihatirla->setStyleSheet(QStringLiteral("QCheckBox { color: #1b2433; }"));

    Button1 = new QPushButton(QStringLiteral("Giriş"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(40, 346, 138, 34);
    // Enter on a focused button presses it, as Space does (the fields handle their own Enter).
    Button1->setAutoDefault(true);
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(190, 346, 138, 34);
    Button2->setAutoDefault(true);

    // Hidden until mesgulGoster(true) shows it.
    RxGIFAnimator1 = new TMesgulAnimasyonu(this);
    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));
    RxGIFAnimator1->move(171, 392);
    RxGIFAnimator1->hide();

    RxLabel1 = new QLabel(this);
    RxLabel1->setObjectName(QStringLiteral("RxLabel1"));
    RxLabel1->setAlignment(Qt::AlignCenter);
    RxLabel1->setWordWrap(true);
    RxLabel1->setGeometry(10, 430, 348, 110);
    RxLabel1->setStyleSheet(QStringLiteral("QLabel { color: #1b2433; }"));
    RxLabel1->setText(QStringLiteral("Durnak Otomotiv\n%1").arg(QString::fromUtf8(dagitim::kWebSitesi)));

    // Tab order: Giriş, Vazgeç, then the fields.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, adi);
    setTabOrder(adi, sifre);
    setTabOrder(sifre, benihatirla);

    // Enter in the fields gets its own handling in eventFilter.
    adi->installEventFilter(this);
    sifre->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, &Tgirisform::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tgirisform::Button2Click);

    // Called last, so the fields and the check box already exist when AyarYukle fills them.
    FormCreate();
}

Tgirisform::~Tgirisform()
{
    // A lookup still retrying on a worker gives up.
    iptal_->store(true);
}

void Tgirisform::FormCreate()
{
    // idsi is needed later by the account check and by the request form URL.
    idsi = BilgisayarIdAl();
    AyarYukle();
}

void Tgirisform::showEvent(QShowEvent* olay)
{
    QDialog::showEvent(olay);
    // Centred on the screen's available area on every show.
    if (const QScreen* ekran = screen()) move(ekran->availableGeometry().center() - rect().center());
    adi->setFocus();
}

void Tgirisform::AyarYukle()
{
    TGirisAyari ayar;
    // When the file is missing, the fields stay empty and the box stays checked.
    if (!AyarOku(AyarDosyasi(), ayar)) return;
    benihatirla->setChecked(ayar.hatirla);
    QString hatirlanan;
    if (!ayar.sifre.isEmpty()) {
        // A file from before the keyring: its password is read this once, moves into the
        // keyring (where there is one) and leaves the file.
        hatirlanan = ayar.sifre;
        if (ayar.hatirla) sifreyiSakla(hatirlanan);
        ayar.sifre.clear();
        // The name and choice are written back with an empty password, so the file no longer holds
        // one.
        AyarYaz(AyarDosyasi(), ayar);
    } else if (ayar.hatirla) {
        anahtarlik::SifreOku(hatirlanan);
    }
    // Uses the state just read in, so a file with hatırla=0 fills neither field.
    if (benihatirla->isChecked()) {
        adi->setText(ayar.isim);
        sifre->setText(hatirlanan);
    }
}

void Tgirisform::AyarKaydet()
{
    // The file keeps the name and the choice; the password goes to the keyring, and only
    // while it is to be remembered.
    AyarYaz(AyarDosyasi(), {adi->text(), QString(), benihatirla->isChecked()});
    // Clearing the box also deletes a password kept earlier.
    if (benihatirla->isChecked()) sifreyiSakla(sifre->text());
    else anahtarlik::SifreSil();
}

void Tgirisform::sifreyiSakla(const QString& metin)
{
    // A successful write returns quietly; a failure warns only the first time per window.
    if (anahtarlik::SifreYaz(metin) == TAnahtarlikSonucu::Tamam || anahtarlikUyarisiYapildi_) return;
    anahtarlikUyarisiYapildi_ = true;
    MesajGoster(QString::fromUtf8(kAnahtarlikYok), mtWarning, {mbOK}, mbOK);
}

bool Tgirisform::eventFilter(QObject* nesne, QEvent* olay)
{
    // Only Return or Enter in the two fields is handled; every other event goes on as usual.
    if ((nesne == adi || nesne == sifre) && olay->type() == QEvent::KeyPress) {
        const auto* tus = static_cast<QKeyEvent*>(olay);
        if (tus->key() == Qt::Key_Return || tus->key() == Qt::Key_Enter) {
            auto* alan = static_cast<QLineEdit*>(nesne);
            if (alan->text().trimmed().isEmpty()) {
                uyariKutusu(this, alan == adi ? QStringLiteral("Lütfen kullanıcı adını giriniz !")
                                              : QStringLiteral("Lütfen kullanıcı şifresini giriniz !"));
                alan->selectAll();
                alan->setFocus();
            } else if (alan == adi) {
                sifre->selectAll();
                sifre->setFocus();
            } else {
                // click() runs Button1Click, which ignores it while a sign-in is in progress.
                Button1->click();
            }
            // Consumed, so the dialog does not also handle the key itself.
            return true;
        }
    }
    return QDialog::eventFilter(nesne, olay);
}

void Tgirisform::mesgulGoster(bool goster)
{
    // The animation plays only while shown.
    RxGIFAnimator1->setVisible(goster);
}

void Tgirisform::tekrarDene(QLineEdit* odak)
{
    // Every failed attempt ends here: the button works again and girisBitti tells waiting code so.
    Button1->setEnabled(true);
    if (odak) {
        odak->selectAll();
        odak->setFocus();
    }
    emit girisBitti();
}

void Tgirisform::Button1Click()
{
    // A disabled button means an attempt is running, so a second click or Enter starts nothing.
    if (!Button1->isEnabled() || !bagim || !Bilgim) return;
    Button1->setText(QStringLiteral("Bağlanıyor..."));
    Button1->setEnabled(false);
    mesgulGoster(true);

    // Shared so that both the worker and the completion reach the string, whichever runs last.
    auto disIp = std::make_shared<QString>();
    const QString servis = adresler.ipAdresimNe;
    const TGuvenlikAyari servisGuvenligi = adresler.IpServisiGuvenligi();
    // The lambda holds its own copy of the shared flag, so the flag outlives the window.
    std::shared_ptr<std::atomic<bool>> iptal = iptal_;
    QPointer<Tgirisform> pencere(this);
    ArkaPlanda([disIp, servis, servisGuvenligi, iptal] {
        *disIp = DisIpAl(servis, iptal.get(), servisGuvenligi).trimmed();
    })->Await([pencere, disIp] {
        // The window may have closed during the lookup; then the result is dropped.
        if (!pencere) return;
        pencere->Button1->setText(QStringLiteral("Giriş!"));
        pencere->mesgulGoster(false);
        // Button1 stays disabled; Devamet or its completion enables it again on failure.
        pencere->Devamet(*disIp);
    });
}

namespace {

// What the server check hands from its worker to the main thread.
struct TKontrolSonucu {
    // Set only after every step has succeeded.
    bool tamam = false;
    // Empty unless an exception was caught; a false BaglantiAc leaves it empty with tamam false.
    QString hata;
    TSonucBilgisi kayit;
    QString oturumAnahtari;
};

// The server check on a private connection; `kayit` starts as the session record.
void sunucuyuKontrolEt(TBaglanti& baglanti, const QString& idsi, const QString& ipServisi,
                       const TGuvenlikAyari& servisGuvenligi, const std::atomic<bool>* iptal, TKontrolSonucu& sonuc)
{
    try {
        // A server that cannot prove who it is raises here; its text is shown.
        if (!BaglantiAc(baglanti, 0)) return;
        TServerMethods1Client proxy(baglanti);
        // A missing record becomes an exception, handled like a connection error below.
        if (const TSonucBilgisi* gelen = proxy.BuyukGetir(idsi)) sonuc.kayit.Kopyala(*gelen);
        else throw std::runtime_error("Sunucu hesap bilgisi göndermedi.");
    } catch (const std::exception& e) {
        // On any error the cloned link is closed and the exception text becomes hata.
        baglanti.Close();
        sonuc.hata = QString::fromUtf8(e.what());
        return;
    }
    // The token is read before the link is handed to the pool.
    sonuc.oturumAnahtari = baglanti.Token();
    // The link of the new session serves the start-up loads that follow.
    baglanti.HavuzaBirak();

    sonuc.kayit.FBilgiSayarAdi = BilgisayarAdiAl().toStdString();
    sonuc.kayit.FBilgisayarKullanici = KullaniciAdiAl().toStdString();
    sonuc.kayit.FIcip = YerelIpAl().toStdString();
    sonuc.kayit.FBILGISAYARID = idsi.toStdString();
    // The external address is looked up afresh; this waits until a try succeeds or iptal is set.
    sonuc.kayit.FDisip = DisIpAl(ipServisi, iptal, servisGuvenligi).trimmed().toStdString();
    sonuc.tamam = true;
}

} // namespace

// Runs the same check as Devamet's worker, but on the calling thread, blocking it.
bool Tgirisform::SunucuKontrol()
{
    if (!bagim || !Bilgim) return false;
    // The check opens a clone; only its record and token are copied back into Bilgim and bagim.
    std::unique_ptr<TBaglanti> kopya = bagim->Clone();
    TKontrolSonucu sonuc;
    sonuc.kayit = *Bilgim;
    sunucuyuKontrolEt(*kopya, idsi, adresler.ipAdresimNe, adresler.IpServisiGuvenligi(), iptal_.get(), sonuc);
    if (!sonuc.hata.isEmpty()) HataGoster(sonuc.hata);
    if (!sonuc.tamam) return false;
    Bilgim->Kopyala(sonuc.kayit);
    if (!sonuc.oturumAnahtari.isEmpty()) bagim->SetToken(sonuc.oturumAnahtari);
    return true;
}

void Tgirisform::Devamet(const QString& disIp)
{
    // Empty text comes from a cancelled lookup or an empty answer.
    if (disIp.trimmed().isEmpty()) {
        MesajGoster(QString::fromUtf8(kBilgiEksik), mtError, {mbOK}, mbOK);
        tekrarDene(nullptr);
        return;
    }
    Bilgim->FDisip = disIp.toStdString();

    const bool iceride = disIp == adresler.genelSunucu;
    const QString sunucu = iceride ? adresler.yerelSunucu : adresler.genelSunucu;
    // Host, security, computer id and credentials are set on bagim before it is cloned below, so
    // the clone carries them.
    bagim->Params().SetValues(QStringLiteral("HostName"), sunucu);
    bagim->SetGuvenlik(adresler.guvenlik);
    tiptut().setGecerliip(sunucu);
    // The hello of the check carries what was typed; the server establishes the session.
    bagim->SetComputerId(idsi);
    bagim->SetCredentials(adi->text(), sifre->text());

    mesgulGoster(true);
    auto sonuc = std::make_shared<TKontrolSonucu>();
    sonuc->kayit = *Bilgim;
    std::shared_ptr<TBaglanti> kopya(bagim->Clone());
    const QString kimlik = idsi;
    const QString servis = adresler.ipAdresimNe;
    const TGuvenlikAyari servisGuvenligi = adresler.IpServisiGuvenligi();
    std::shared_ptr<std::atomic<bool>> iptal = iptal_;
    QPointer<Tgirisform> pencere(this);
    ArkaPlanda([sonuc, kopya, kimlik, servis, servisGuvenligi, iptal] {
        sunucuyuKontrolEt(*kopya, kimlik, servis, servisGuvenligi, iptal.get(), *sonuc);
    })->Await([pencere, sonuc, disIp, iceride] {
        if (!pencere) return;
        Tgirisform& f = *pencere;
        f.mesgulGoster(false);
        if (!sonuc->hata.isEmpty()) HataGoster(sonuc->hata);
        if (!sonuc->tamam) {
            MesajGoster(QString::fromUtf8(kKurulamadi), mtError, {mbOK}, mbOK);
            f.tekrarDene(f.adi);
            return;
        }
        // The record and token are copied back only when the check succeeded.
        f.Bilgim->Kopyala(sonuc->kayit);
        if (!sonuc->oturumAnahtari.isEmpty()) f.bagim->SetToken(sonuc->oturumAnahtari);
        f.bitir(iceride);
    });
}

void Tgirisform::bitir(bool iceride)
{
    QPointer<Tgirisform> pencere(this);
    TSonucBilgisi& b = *Bilgim;

    // A record of an unknown workstation carries no announced version (only the default
    // 1): such a workstation goes on to the request form instead of into an update that
    // could never let it reach that form.
    if (b.FVarmi && b.FVersion != kProgramVersiyonu) {
        Tdosyaindir guncelle(this, b.FVersion, adresler.kurulumAdresi, adresler.guncellemeAnahtari);
        guncelle.guvenlik = adresler.guvenlik;
        guncelle.ProgramiBitir = ProgramiBitir;
        guncelle.exec();
        // The update window may end the process or close this window; only a live window
        // continues.
        if (!pencere) return;
    }

    if (!b.FVarmi) {
        // The LAN base is the inner server's http root, the other the web site; both end with '/'.
        IstekFormuAc(iceride ? QStringLiteral("http://") + adresler.yerelSunucu + QLatin1Char('/') : adresler.webSitesi);
        ProgramiBitir(0);
        if (pencere) done(QDialog::Rejected);
        return;
    }

    // An exact, case-sensitive comparison of both texts with the record the server returned.
    const bool eslesti =
        adi->text() == QString::fromStdString(b.FADI) && sifre->text() == QString::fromStdString(b.FSIFRE);
    // Compared once: the typed password does not ride along in every later call's record.
    b.FSIFRE.clear();
    if (eslesti) {
        // Credentials are remembered only after a match.
        AyarKaydet();
        // With a match but FAKTIF other than 1, the code falls through to the same
        // wrong-credentials message.
        if (b.FAKTIF == 1) {
            // For user types 1 and 2 with a console set, cancelling the customer pick ends the
            // program.
            if ((b.FMusteriTipi == 1 || b.FMusteriTipi == 2) && CariSecimiAc && !CariSecimiAc(*this)) {
                ProgramiBitir(0);
                if (pencere) done(QDialog::Rejected);
                return;
            }
            if (!pencere) return;
            Button1->setEnabled(true);
            emit girisBitti();
            accept();
            return;
        }
    }
    MesajGoster(QString::fromUtf8(kHatali), mtWarning, {mbOK}, mbOK);
    if (pencere) tekrarDene(adi);
}

void Tgirisform::IstekFormuAc(const QString& taban)
{
    // The base must end with '/'; idsi is appended to the query as it is.
    IstekFormunuGoster(this, QString::fromUtf8(kIstekFormuBasligi),
                       QUrl(taban + QStringLiteral("formmailgonder.aspx?carino=0&kullanici= &id=") + idsi),
                       bagim ? bagim->Guvenlik() : TGuvenlikAyari{});
}

void Tgirisform::Button2Click()
{
    // Cancel ends the process before rejecting the dialog.
    ProgramiBitir(0);
    done(QDialog::Rejected);
}

// --- wiring ------------------------------------------------------------------------------

void GirisiBagla(TForm1Kancalari& kancalar, TCariSecimi cariSecimi, TGirisAdresleri adresler)
{
    // Each girisYap call builds a new parentless window bound to the form's connection and record;
    // it returns true only when the window is accepted.
    kancalar.girisYap = [cariSecimi = std::move(cariSecimi), adresler = std::move(adresler)](TForm1& form) {
        Tgirisform giris(nullptr, adresler);
        giris.bagim = &form.bagc;
        giris.Bilgim = &form.sbilgi;
        giris.CariSecimiAc = cariSecimi;
        // Replaces the process-ending default set by the constructor with the form's own.
        giris.ProgramiBitir = form.ProgramiBitir;
        return giris.exec() == QDialog::Accepted;
    };
}

} // namespace durnak::client
