#include "app/mesajlar.hpp"
#include "app/sistem.hpp"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "app/arkaplan.hpp"
#include "server/baglanti.hpp"

namespace durnak::client {

namespace {

int mesajYaziBoyutu = 0;

// Centred on the screen rather than on whatever window is active.
class MesajKutusu : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* olay) override
    {
        QMessageBox::showEvent(olay);
        if (QScreen* ekran = QGuiApplication::primaryScreen()) {
            QRect alan = ekran->availableGeometry();
            move(alan.center() - rect().center());
        }
    }
};

QMessageBox::Icon simge(int tur)
{
    switch (tur) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

QMessageBox::ButtonRole rol(int dugme)
{
    switch (dugme) {
    case mbYes: return QMessageBox::YesRole;
    case mbNo: return QMessageBox::NoRole;
    case mbOK: return QMessageBox::AcceptRole;
    case mbCancel: return QMessageBox::RejectRole;
    case mbHelp: return QMessageBox::HelpRole;
    default: return QMessageBox::ActionRole;
    }
}

} // namespace

QString MesajBasligi(int tur)
{
    switch (tur) {
    case mtWarning: return QStringLiteral("Uyarı");
    case mtError: return QStringLiteral("Hata");
    case mtInformation: return QStringLiteral("Bilgi");
    case mtConfirmation: return QStringLiteral("Soru");
    default: return QString();
    }
}

QString DugmeYazisi(int dugme)
{
    switch (dugme) {
    case mbYes: return QStringLiteral("Evet");
    case mbNo: return QStringLiteral("Hayır");
    case mbOK: return QStringLiteral("Tamam");
    case mbCancel: return QStringLiteral("Vazgeç");
    case mbAbort: return QStringLiteral("İptal");
    case mbRetry: return QStringLiteral("Tekrar");
    case mbIgnore: return QStringLiteral("Atla");
    case mbHelp: return QStringLiteral("Yardım");
    default: return QString();
    }
}

int DugmeSonucu(int dugme)
{
    switch (dugme) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    default: return mrNone;
    }
}

QHBoxLayout* GonderKapatSatiri(QWidget* pencere, QPushButton*& gonder, QPushButton*& kapat)
{
    gonder = new QPushButton(QStringLiteral("Gönder"), pencere);
    gonder->setObjectName(QStringLiteral("Button2"));
    kapat = new QPushButton(QStringLiteral("Kapat"), pencere);
    kapat->setObjectName(QStringLiteral("Button1"));
    for (QPushButton* b : {gonder, kapat}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
    }
    auto* satir = new QHBoxLayout;
    satir->addWidget(gonder);
    satir->addStretch(1);
    satir->addWidget(kapat);
    return satir;
}

void MesajYaziBoyutuAyarla(int punto)
{
    mesajYaziBoyutu = punto;
    // The font of the message box class reaches every box and its text and buttons, also
    // those opened with QMessageBox's own functions.
    QFont yazi = QApplication::font();
    if (punto > 0) yazi.setPointSize(punto);
    QApplication::setFont(yazi, "QMessageBox");
}

int MesajYaziBoyutu()
{
    return mesajYaziBoyutu;
}

int MesajGoster(const QString& metin, int tur, std::initializer_list<int> dugmeler, int odak)
{
    return MesajGoster(metin, tur, std::vector<int>(dugmeler), odak);
}

int MesajGoster(const QString& metin, int tur, const std::vector<int>& dugmeler, int odak)
{
    MesajKutusu kutu;
    kutu.setObjectName(QStringLiteral("MesajGoster"));
    kutu.setIcon(simge(tur));
    kutu.setWindowTitle(MesajBasligi(tur));
    kutu.setText(metin);

    std::vector<std::pair<QAbstractButton*, int>> eslesme;
    QAbstractButton* odakDugmesi = nullptr;
    for (int dugme : dugmeler) {
        QPushButton* b = kutu.addButton(DugmeYazisi(dugme), rol(dugme));
        b->setObjectName(QStringLiteral("dugme%1").arg(dugme));
        eslesme.emplace_back(b, dugme);
        if (dugme == odak) odakDugmesi = b;
    }
    if (eslesme.empty()) {
        QPushButton* b = kutu.addButton(DugmeYazisi(mbOK), QMessageBox::AcceptRole);
        eslesme.emplace_back(b, mbOK);
    }
    if (!odakDugmesi) odakDugmesi = eslesme.front().first;
    kutu.setDefaultButton(static_cast<QPushButton*>(odakDugmesi));

    // Escape and the close box: Cancel where there is one, else No, else OK.
    for (int kacis : {mbCancel, mbNo, mbOK}) {
        auto it = std::find_if(eslesme.begin(), eslesme.end(), [&](const auto& e) { return e.second == kacis; });
        if (it != eslesme.end()) {
            kutu.setEscapeButton(it->first);
            break;
        }
    }

    sistem::MesajSesi(tur);
    kutu.exec();

    QAbstractButton* basilan = kutu.clickedButton();
    for (const auto& [b, dugme] : eslesme)
        if (b == basilan) return DugmeSonucu(dugme);
    return mrCancel;
}

void BaglantiMesajlariniBagla()
{
    MesajKancasiAyarla([](const BaglantiMesaji& mesaj) {
        AnaThreaddeCalistir([&] { MesajGoster(mesaj.metin, mesaj.tur, mesaj.dugmeler, mesaj.odak); });
    });
}

} // namespace durnak::client
