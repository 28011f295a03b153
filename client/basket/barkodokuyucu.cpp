#include "basket/barkodokuyucu.hpp"

#include <exception>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QUuid>

#include "app/arkaplan.hpp"
#include "app/gorunum.hpp"
#include "app/anapencere.hpp"
#include "basket/sepet.hpp"
#include "durnak/data/clientdataset.hpp"
#include "server/cagri.hpp"

namespace durnak::client {

bool OkuyucuHiziyla(const std::vector<qint64>& zamanlar)
{
    if (static_cast<int>(zamanlar.size()) < kEnAzOkunan + 1) return false;
    for (std::size_t i = 1; i < zamanlar.size(); ++i)
        if (zamanlar[i] - zamanlar[i - 1] > kOkuyucuAraligi.count()) return false;
    return true;
}

bool BarkodaBenzer(const QString& metin)
{
    bool rakam = false;
    for (const QChar c : metin) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) rakam = true;
        else if (!(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) && !QStringLiteral("-./ ").contains(c)) return false;
    }
    return rakam;
}

TBarkodOkuyucu::TBarkodOkuyucu(TSepet& sepet, QLineEdit* araedit, QLabel* durum)
    : QObject(&sepet), sepet_(sepet), araedit_(araedit), durum_(durum)
{
    setObjectName(QStringLiteral("barkodokuyucu"));
    saat_.start();
    if (araedit_) araedit_->installEventFilter(this);
}

void TBarkodOkuyucu::AcikAyarla(bool acik)
{
    acik_ = acik;
    zamanlar_.clear();
    if (durum_) {
        durum_->clear();
        durum_->setVisible(acik);
    }
}

bool TBarkodOkuyucu::eventFilter(QObject* nesne, QEvent* olay)
{
    if (!acik_ || nesne != araedit_ || olay->type() != QEvent::KeyPress || !araedit_->isEnabled())
        return QObject::eventFilter(nesne, olay);
    auto* tus = static_cast<QKeyEvent*>(olay);
    const qint64 simdi = saat_.elapsed();
    if (tus->key() == Qt::Key_Return || tus->key() == Qt::Key_Enter) {
        auto zamanlar = std::move(zamanlar_);
        zamanlar_.clear();
        zamanlar.push_back(simdi);
        // The whole text must have come in the burst: a scan, not a hand-typed end to it.
        if (!OkuyucuHiziyla(zamanlar) || static_cast<int>(zamanlar.size()) - 1 != araedit_->text().size() ||
            !BarkodaBenzer(araedit_->text())) {
            // The search, as ever; the last scan's result no longer belongs to what is shown.
            if (durum_) durum_->clear();
            return QObject::eventFilter(nesne, olay);
        }
        try {
            Oku(araedit_->text());
        } catch (...) {
            HataGoster(std::current_exception());
        }
        araedit_->selectAll();
        return true;
    }
    if (!tus->text().isEmpty() && tus->text().front().isPrint()) {
        if (!zamanlar_.empty() && simdi - zamanlar_.back() > kOkuyucuAraligi.count()) zamanlar_.clear();
        zamanlar_.push_back(simdi);
    } else {
        zamanlar_.clear();
    }
    return QObject::eventFilter(nesne, olay);
}

bool TBarkodOkuyucu::Oku(const QString& kod)
{
    TForm1& f = sepet_.form();
    protocol::Table eslesme;
    if (!CagriA(f.bagc, [&](TServerMethods1Client& p) { eslesme = p.HizliSiparisEslestir({kod}, Kopya(f.sbilgi)); }))
        return false;
    const int stokSutunu = eslesme.columnIndex("STOK_STOKNO");
    const int adaySutunu = eslesme.columnIndex("ADAY");
    const auto aday = eslesme.rowCount() > 0 ? eslesme.intAt(0, static_cast<std::size_t>(adaySutunu)) : 0;
    if (aday == 0) {
        yaz(QString::fromUtf8(kBarkodBulunamadi).arg(kod), false);
        return false;
    }
    if (aday > 1) {
        yaz(QString::fromUtf8(kBarkodBirdenCok).arg(kod), false);
        return false;
    }
    const auto stokno = static_cast<int>(eslesme.intAt(0, static_cast<std::size_t>(stokSutunu)));
    auto metin = [&](const char* alan) {
        return QString::fromStdString(std::string(eslesme.textAt(0, static_cast<std::size_t>(eslesme.columnIndex(alan)))));
    };
    // One call that a lost answer cannot make count twice: a scan repeated by hand is a
    // new key and one more piece.
    protocol::Table cevap;
    const QString anahtar = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!CagriA(f.bagc, [&](TServerMethods1Client& p) {
            cevap = p.SepetTopluEkle(Kopya(f.sbilgi), f.sbilgi.FCARINO, {{stokno, 1.0}}, anahtar, f.sbilgi.FSirano);
        }))
        return false;
    const bool eklendi = cevap.rowCount() == 1 && cevap.intAt(0, static_cast<std::size_t>(cevap.columnIndex("SONUC"))) == 1;
    if (!eklendi) {
        yaz(QString::fromStdString(std::string(cevap.textAt(0, static_cast<std::size_t>(cevap.columnIndex("ACIKLAMA"))))),
            false);
        return false;
    }
    sepet_.SepetAl();
    double adet = 0;
    const int satirStok = f.sepet.FieldIndex(QStringLiteral("STOKNO"));
    const int miktar = f.sepet.FieldIndex(QStringLiteral("MIKTAR"));
    for (int r = 0; satirStok >= 0 && miktar >= 0 && r < f.sepet.RecordCount(); ++r)
        if (f.sepet.value(r, satirStok).toInt() == stokno) adet += f.sepet.value(r, miktar).toDouble();
    yaz(QString::fromUtf8(kBarkodEklendi).arg(metin("FINISHKOD") + QStringLiteral(" - ") + metin("ADI")).arg(adet),
        true);
    return true;
}

void TBarkodOkuyucu::yaz(const QString& metin, bool iyi)
{
    if (durum_) {
        durum_->setText(metin);
        durum_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;")
                                  .arg((iyi ? renk::iyiYazi : renk::kotuYazi).name()));
    }
    QApplication::beep();
}

QAction* BarkodOkuyucuBagla(TSepet& sepet)
{
    TForm1& f = sepet.form();
    if (!f.Genelmenu || !f.araedit) return nullptr;
    auto* durum = new QLabel(f.araedit->parentWidget());
    durum->setObjectName(QStringLiteral("barkoddurumlbl"));
    durum->hide();
    if (auto* duzen = qobject_cast<QBoxLayout*>(f.araedit->parentWidget()->layout())) {
        const int sira = duzen->indexOf(f.araedit);
        duzen->insertWidget(sira + 3, durum);
    }
    auto* okuyucu = new TBarkodOkuyucu(sepet, f.araedit, durum);
    auto* eylem = new QAction(QString::fromUtf8(kBarkodOkuyucuIleEkle), f.Genelmenu);
    eylem->setObjectName(QStringLiteral("BarkodOkuyucu1"));
    eylem->setCheckable(true);
    const auto eylemler = f.Genelmenu->actions();
    f.Genelmenu->insertAction(eylemler.size() > 1 ? eylemler[1] : nullptr, eylem);
    QObject::connect(eylem, &QAction::toggled, okuyucu, [okuyucu](bool acik) { okuyucu->AcikAyarla(acik); });
    return eylem;
}

} // namespace durnak::client
