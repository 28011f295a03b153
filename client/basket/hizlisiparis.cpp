#include "basket/hizlisiparis.hpp"

#include <cmath>
#include <exception>
#include <map>

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include "app/arkaplan.hpp"
#include "app/ceviriler.hpp"
#include "app/anapencere.hpp"
#include "app/istasyon.hpp"
#include "app/mesajlar.hpp"
#include "basket/sepet.hpp"
#include "basket/tablodosyasi.hpp"
#include "catalogue/katalog.hpp"
#include "catalogue/muadiller.hpp"
#include "durnak/data/datasethelpers.hpp"
#include "durnak/data/numberformat.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "server/cagri.hpp"

namespace durnak::client {

using grid::CellKind;
using grid::GridColumn;
using grid::Visibility;
using protocol::Column;
using protocol::FieldType;

QString HizliSonucYazisi(HizliSonuc sonuc)
{
    switch (sonuc) {
    case HizliSonuc::Bulundu: return QStringLiteral("Bulundu");
    case HizliSonuc::Bulunamadi: return QStringLiteral("Bulunamadı");
    case HizliSonuc::BirdenCok: return QStringLiteral("Birden çok: seçiniz");
    case HizliSonuc::MiktarHatali: return QStringLiteral("Miktar hatalı");
    case HizliSonuc::Eklendi: return QStringLiteral("Eklendi");
    case HizliSonuc::Eklenmedi: return QStringLiteral("Eklenmedi");
    }
    return {};
}

namespace {

GridColumn metin(const char* ad, const char* baslik, const char* alan, int agirlik, Visibility v = Visibility::Shown)
{
    return grid::textColumn(QString::fromUtf8(ad), QString::fromUtf8(baslik), QString::fromUtf8(alan), agirlik, v,
                            true);
}

std::vector<Column> satirKolonlari()
{
    auto yazi = [](const char* ad, int boy) { return Column{ad, FieldType::WideString, boy}; };
    auto sayi = [](const char* ad) { return Column{ad, FieldType::Float64}; };
    auto tam = [](const char* ad) { return Column{ad, FieldType::Int32}; };
    return {tam("SATIRNO"), yazi("KOD", 200),      tam("MIKTAR"),   yazi("SONUC", 40),   yazi("ACIKLAMA", 200),
            tam("DURUM"),   tam("STOK_STOKNO"),    yazi("FINISHKOD", 40), yazi("ADI", 100), yazi("MARKA", 50),
            sayi("NETFIYAT"), sayi("KDVDAHIL"), sayi("TUTAR"), tam("MUADILVAR")};
}

// The candidates of one line, to pick from.
class TAdaySecimi : public QDialog {
public:
    TAdaySecimi(QWidget* sahip, const protocol::Table& adaylar, const std::vector<std::size_t>& satirlar,
                const QString& kod)
        : QDialog(sahip)
    {
        setObjectName(QStringLiteral("adaysecimi"));
        setWindowTitle(QString::fromUtf8("Ürün Seçiniz"));
        protocol::Table tablo(std::vector<Column>(adaylar.columns().begin() + 3, adaylar.columns().end()));
        for (auto r : satirlar) {
            const auto to = tablo.appendRow();
            for (std::size_t c = 0; c < tablo.columnCount(); ++c) tablo.setCell(to, c, adaylar.cell(r, c + 3));
        }
        ListeFiyatinaKdvEkle(tablo);
        veri_.SetData(std::move(tablo));
        data::FloatFormatla(veri_);

        auto* ana = new QVBoxLayout(this);
        ana->addWidget(new QLabel(QString::fromUtf8("\"%1\" birden çok ürüne uyuyor:").arg(kod), this));
        izgara_ = new grid::DurnakGrid(this);
        izgara_->setObjectName(QStringLiteral("cxGridAday"));
        izgara_->setFocusMode(grid::FocusMode::Row);
        izgara_->setDataRowHeight(36);
        izgara_->setColumns(MuadilKolonlari());
        izgara_->setProportionalOnResize(true);
        izgara_->setDataSet(&veri_);
        izgara_->focusRow(0);
        ana->addWidget(izgara_, 1);
        auto* dugmeler = new QHBoxLayout;
        auto* sec = new QPushButton(QStringLiteral("Seç"), this);
        auto* vazgec = new QPushButton(QStringLiteral("Vazgeç"), this);
        dugmeler->addStretch(1);
        dugmeler->addWidget(sec);
        dugmeler->addWidget(vazgec);
        ana->addLayout(dugmeler);
        connect(sec, &QPushButton::clicked, this, &QDialog::accept);
        connect(izgara_, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
        connect(vazgec, &QPushButton::clicked, this, &QDialog::reject);
        resize(900, 320);
    }

    int Secilen() const { return izgara_->focusedSourceRow(); }

private:
    data::TClientDataSet veri_;
    grid::DurnakGrid* izgara_ = nullptr;
};

} // namespace

grid::GridColumns HizliSiparisKolonlari()
{
    GridColumn durum = MuadilIsaretli(grid::kindColumn(QStringLiteral("cxGridHizliDURUM"), QStringLiteral("Durum"),
                                                       QStringLiteral("DURUM"), 1, CellKind::Durum));
    durum.alignment = Qt::AlignCenter;
    return {
        metin("cxGridHizliSATIRNO", "Satır", "SATIRNO", 1),
        metin("cxGridHizliKOD", "Girilen Kod", "KOD", 2),
        metin("cxGridHizliMIKTAR", "Miktar", "MIKTAR", 1),
        metin("cxGridHizliSONUC", "Sonuç", "SONUC", 2),
        durum,
        metin("cxGridHizliFINISHKOD", "Kod", "FINISHKOD", 2),
        metin("cxGridHizliADI", "Açıklama", "ADI", 3),
        metin("cxGridHizliMARKA", "Marka", "MARKA", 2),
        metin("cxGridHizliNETFIYAT", "Net Fiyatı", "NETFIYAT", 2),
        metin("cxGridHizliKDVDAHIL", "KDV Dahil Fiyat", "KDVDAHIL", 2),
        metin("cxGridHizliTUTAR", "Tutar", "TUTAR", 2),
        metin("cxGridHizliACIKLAMA", "Not", "ACIKLAMA", 3),
        metin("cxGridHizliSTOK_STOKNO", "", "STOK_STOKNO", 1, Visibility::Never),
    };
}

Thizlisiparis::Thizlisiparis(TSepet& sepet) : QDialog(&sepet.form()), sepet_(sepet), f_(sepet.form())
{
    setObjectName(QStringLiteral("hizlisiparis"));
    setWindowTitle(QString::fromUtf8(kHizliSiparis));
    auto* ana = new QVBoxLayout(this);
    ana->addWidget(new QLabel(
        QString::fromUtf8("Her satıra bir ürün: kod, OEM numarası veya barkod, ardından miktar. Excel'den, bir metin "
                          "dosyasından ya da e-postadan kopyalayıp yapıştırabilir veya bir .xlsx / .csv dosyası "
                          "açabilirsiniz."),
        this));
    yapistirmemo = new QPlainTextEdit(this);
    yapistirmemo->setObjectName(QStringLiteral("yapistirmemo"));
    yapistirmemo->setPlaceholderText(QStringLiteral("04E 115 561 H\t2\nFRN-000123;4\n8690000000106 1"));
    yapistirmemo->setMaximumHeight(140);
    ana->addWidget(yapistirmemo);

    auto* ust = new QHBoxLayout;
    EsleTusu = new QPushButton(QString::fromUtf8("Eşleştir"), this);
    EsleTusu->setObjectName(QStringLiteral("EsleTusu"));
    DosyaTusu = new QPushButton(QString::fromUtf8("Dosya Aç..."), this);
    DosyaTusu->setObjectName(QStringLiteral("DosyaTusu"));
    TemizleTusu = new QPushButton(QStringLiteral("Temizle"), this);
    TemizleTusu->setObjectName(QStringLiteral("TemizleTusu"));
    ust->addWidget(EsleTusu);
    ust->addWidget(DosyaTusu);
    ust->addWidget(TemizleTusu);
    ust->addStretch(1);
    ana->addLayout(ust);

    cxGridHizli = new grid::DurnakGrid(this);
    cxGridHizli->setObjectName(QStringLiteral("cxGridHizli"));
    cxGridHizli->setGridStyle(grid::GridStyle::standard());
    cxGridHizli->setFocusMode(grid::FocusMode::Row);
    cxGridHizli->setHeaderHeight(40);
    cxGridHizli->setDataRowHeight(32);
    cxGridHizli->setColumns(HizliSiparisKolonlari());
    cxGridHizli->setProportionalOnResize(true);
    ana->addWidget(cxGridHizli, 1);

    auto* alt = new QHBoxLayout;
    ozetl = new QLabel(this);
    ozetl->setObjectName(QStringLiteral("ozetl"));
    SepeteEkleTusu = new QPushButton(QStringLiteral("Sepete Ekle"), this);
    SepeteEkleTusu->setObjectName(QStringLiteral("SepeteEkleTusu"));
    KapatTusu = new QPushButton(QStringLiteral("Kapat"), this);
    KapatTusu->setObjectName(QStringLiteral("KapatTusu"));
    for (QPushButton* b : {EsleTusu, DosyaTusu, TemizleTusu, SepeteEkleTusu, KapatTusu}) b->setAutoDefault(false);
    alt->addWidget(ozetl, 1);
    alt->addWidget(SepeteEkleTusu);
    alt->addWidget(KapatTusu);
    ana->addLayout(alt);

    auto guvenli = [](auto islem) {
        return [islem] {
            try {
                islem();
            } catch (...) {
                HataGoster(std::current_exception());
            }
        };
    };
    connect(EsleTusu, &QPushButton::clicked, this, guvenli([this] { MetniEsle(yapistirmemo->toPlainText()); }));
    connect(DosyaTusu, &QPushButton::clicked, this, guvenli([this] { dosyaSec(); }));
    connect(TemizleTusu, &QPushButton::clicked, this, [this] {
        yapistirmemo->clear();
        satirlar_.clear();
        anahtar_.clear();
        tabloyuKur();
    });
    connect(SepeteEkleTusu, &QPushButton::clicked, this, guvenli([this] { SepeteEkle(); }));
    connect(cxGridHizli, &QAbstractItemView::doubleClicked, this, guvenli([this] { secimAc(); }));
    connect(KapatTusu, &QPushButton::clicked, this, &QDialog::reject);
    tabloyuKur();
    resize(1100, 640);
}

bool Thizlisiparis::MetniEsle(const QString& metin)
{
    return SatirlariEsle(SatirlariAyristir(metin));
}

bool Thizlisiparis::DosyaAc(const QString& yol)
{
    std::vector<HizliSatir> satirlar;
    try {
        satirlar = HucrelerdenSatirlar(TabloDosyasiOku(yol));
    } catch (const TabloDosyasiHatasi& e) {
        MesajGoster(QString::fromUtf8(e.what()), mtError, {mbOK}, mbOK);
        return false;
    }
    QStringList metin;
    for (const auto& s : satirlar) metin << s.kod + QLatin1Char('\t') + s.miktarMetni;
    yapistirmemo->setPlainText(metin.join(QLatin1Char('\n')));
    return SatirlariEsle(std::move(satirlar));
}

void Thizlisiparis::dosyaSec()
{
    QFileDialog secici(this, QString::fromUtf8("Liste Aç"), QString(),
                       QString::fromUtf8("Excel veya CSV (*.xlsx *.csv *.txt)"));
    secici.setFileMode(QFileDialog::ExistingFile);
    DosyaPenceresiHazirla(secici);
    if (secici.exec() != QDialog::Accepted || secici.selectedFiles().isEmpty()) return;
    DosyaAc(secici.selectedFiles().front());
}

bool Thizlisiparis::SatirlariEsle(std::vector<HizliSatir> girdiler)
{
    // New lines are a new addition.
    anahtar_.clear();
    std::vector<QString> kodlar;
    kodlar.reserve(girdiler.size());
    for (const auto& g : girdiler) kodlar.push_back(g.kod);
    protocol::Table cevap;
    const bool baglandi = CagriA(f_.bagc, [&](TServerMethods1Client& p) {
        cevap = p.HizliSiparisEslestir(kodlar, Kopya(f_.sbilgi));
    });
    if (!baglandi) return false;
    adaylar_ = std::move(cevap);

    std::vector<Satir> satirlar(girdiler.size());
    for (std::size_t i = 0; i < girdiler.size(); ++i) satirlar[i].girdi = std::move(girdiler[i]);
    const auto satirNo = static_cast<std::size_t>(adaylar_.columnIndex("SATIR"));
    const auto stokNo = static_cast<std::size_t>(adaylar_.columnIndex("STOK_STOKNO"));
    for (std::size_t r = 0; r < adaylar_.rowCount(); ++r) {
        const auto i = static_cast<std::size_t>(adaylar_.intAt(r, satirNo));
        if (i < satirlar.size() && !adaylar_.isNull(r, stokNo)) satirlar[i].adaylar.push_back(r);
    }
    for (auto& s : satirlar) {
        if (s.adaylar.empty()) s.sonuc = HizliSonuc::Bulunamadi;
        else if (s.adaylar.size() > 1) s.sonuc = HizliSonuc::BirdenCok;
        else {
            s.secilen = 0;
            s.sonuc = s.girdi.hata.isEmpty() ? HizliSonuc::Bulundu : HizliSonuc::MiktarHatali;
        }
        s.aciklama = s.girdi.hata;
    }
    satirlar_ = std::move(satirlar);
    // The basket as it stands, to say which lines go into a line it already has.
    if (!f_.sepet.Active()) sepet_.SepetAl();
    tabloyuKur();
    return true;
}

void Thizlisiparis::Sec(int satir, int aday)
{
    if (satir < 0 || satir >= static_cast<int>(satirlar_.size())) return;
    Satir& s = satirlar_[static_cast<std::size_t>(satir)];
    if (aday < 0 || aday >= static_cast<int>(s.adaylar.size())) return;
    s.secilen = aday;
    s.sonuc = s.girdi.hata.isEmpty() ? HizliSonuc::Bulundu : HizliSonuc::MiktarHatali;
    anahtar_.clear();
    tabloyuKur();
}

void Thizlisiparis::secimAc()
{
    const int satir = cxGridHizli->focusedSourceRow();
    if (satir < 0 || satir >= static_cast<int>(satirlar_.size())) return;
    const Satir& s = satirlar_[static_cast<std::size_t>(satir)];
    if (s.adaylar.size() < 2) return;
    TAdaySecimi secim(this, adaylar_, s.adaylar, s.girdi.kod);
    if (secim.exec() == QDialog::Accepted) Sec(satir, secim.Secilen());
}

int Thizlisiparis::satirStokno(const Satir& s) const
{
    if (s.secilen < 0) return 0;
    const auto r = s.adaylar[static_cast<std::size_t>(s.secilen)];
    return static_cast<int>(adaylar_.intAt(r, static_cast<std::size_t>(adaylar_.columnIndex("STOK_STOKNO"))));
}

int Thizlisiparis::SepeteEkle()
{
    std::vector<std::size_t> gidenler;
    std::vector<std::pair<int, double>> istek;
    for (std::size_t i = 0; i < satirlar_.size(); ++i) {
        if (satirlar_[i].sonuc != HizliSonuc::Bulundu) continue;
        gidenler.push_back(i);
        istek.emplace_back(satirStokno(satirlar_[i]), satirlar_[i].girdi.miktar);
    }
    if (istek.empty()) {
        MesajGoster(QString::fromUtf8(kEklenecekSatirYok), mtWarning, {mbOK}, mbOK);
        return 0;
    }
    // The same key until the server answers: a repeat after a lost answer adds nothing twice.
    if (anahtar_.isEmpty()) anahtar_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    protocol::Table cevap;
    try {
        const bool baglandi = CagriA(f_.bagc, [&](TServerMethods1Client& p) {
            cevap = p.SepetTopluEkle(Kopya(f_.sbilgi), f_.sbilgi.FCARINO, istek, anahtar_, f_.sbilgi.FSirano);
        });
        if (!baglandi) return -1;
    } catch (const protocol::ServerError&) {
        throw;  // the server's own refusal: its text for the user, and the key is spent
    } catch (const std::exception&) {
        MesajGoster(QString::fromUtf8(kTopluEklemeKesildi), mtError, {mbOK}, mbOK);
        return -1;
    }
    anahtar_.clear();
    const auto notlar = bulunanNotlari();
    int eklenen = 0;
    const auto sonuc = static_cast<std::size_t>(cevap.columnIndex("SONUC"));
    const auto aciklama = static_cast<std::size_t>(cevap.columnIndex("ACIKLAMA"));
    for (std::size_t r = 0; r < cevap.rowCount() && r < gidenler.size(); ++r) {
        Satir& s = satirlar_[gidenler[r]];
        const bool eklendi = cevap.intAt(r, sonuc) == 1;
        s.sonuc = eklendi ? HizliSonuc::Eklendi : HizliSonuc::Eklenmedi;
        s.aciklama = !eklendi                      ? QString::fromStdString(std::string(cevap.textAt(r, aciklama)))
                     : notlar[gidenler[r]].birlesir ? QString::fromUtf8(kSepettekiSatiraEklendi)
                                                    : QString();
        eklenen += eklendi ? 1 : 0;
    }
    tabloyuKur();
    sepet_.SepetAl();
    ozetl->setText(QString::fromUtf8(kSatirlarEklendi).arg(eklenen) + QStringLiteral("  ") + ozetl->text());
    return eklenen;
}

std::vector<Thizlisiparis::BulunanNotu> Thizlisiparis::bulunanNotlari() const
{
    std::map<int, double> sepette;
    const int stokSutunu = f_.sepet.FieldIndex(QStringLiteral("STOKNO"));
    const int miktarSutunu = f_.sepet.FieldIndex(QStringLiteral("MIKTAR"));
    if (stokSutunu >= 0 && miktarSutunu >= 0)
        for (int r = 0; r < f_.sepet.RecordCount(); ++r)
            sepette[f_.sepet.value(r, stokSutunu).toInt()] += f_.sepet.value(r, miktarSutunu).toDouble();
    const int durum = adaylar_.columnIndex("DURUM");
    const int muadil = adaylar_.columnIndex("MUADILVAR");

    std::vector<BulunanNotu> notlar(satirlar_.size());
    for (std::size_t i = 0; i < satirlar_.size(); ++i) {
        const Satir& s = satirlar_[i];
        if (s.secilen < 0 || (s.sonuc != HizliSonuc::Bulundu && s.sonuc != HizliSonuc::MiktarHatali)) continue;
        const auto a = s.adaylar[static_cast<std::size_t>(s.secilen)];
        QStringList not_;
        if (durum >= 0 && adaylar_.intAt(a, static_cast<std::size_t>(durum)) == 0)
            not_ << (muadil >= 0 && adaylar_.intAt(a, static_cast<std::size_t>(muadil)) == 1
                         ? QString::fromUtf8(kYokMuadiliVar)
                         : grid::durumAciklama(0));
        const int stokno = satirStokno(s);
        if (s.sonuc == HizliSonuc::Bulundu) {
            // A line in the basket, or an earlier line of this list with the same item.
            const auto var = sepette.find(stokno);
            if (var != sepette.end()) {
                not_ << QString::fromUtf8(kSepettekiSatiraEklenir).arg(data::DisplayLocale().toString(var->second));
                notlar[i].birlesir = true;
            }
            sepette[stokno] += s.girdi.miktar;
        }
        notlar[i].metin = not_.join(QStringLiteral("; "));
    }
    return notlar;
}

void Thizlisiparis::tabloyuKur()
{
    const auto notlar = bulunanNotlari();
    protocol::Table tablo(satirKolonlari());
    const int stokNo = adaylar_.columnIndex("STOK_STOKNO");
    std::map<HizliSonuc, int> sayilar;
    for (std::size_t i = 0; i < satirlar_.size(); ++i) {
        const Satir& s = satirlar_[i];
        ++sayilar[s.sonuc];
        const auto r = tablo.appendRow();
        tablo.setInt(r, 0, static_cast<std::int64_t>(i + 1));
        tablo.setText(r, 1, s.girdi.kod.toStdString());
        if (s.girdi.hata.isEmpty()) tablo.setInt(r, 2, s.girdi.miktar);
        tablo.setText(r, 3, HizliSonucYazisi(s.sonuc).toStdString());
        QStringList not_{s.aciklama, notlar[i].metin};
        not_.removeAll(QString());
        tablo.setText(r, 4, not_.join(QStringLiteral("; ")).toStdString());
        if (s.secilen < 0 || stokNo < 0) continue;
        const auto a = s.adaylar[static_cast<std::size_t>(s.secilen)];
        auto deger = [&](const char* alan) { return adaylar_.cell(a, static_cast<std::size_t>(adaylar_.columnIndex(alan))); };
        tablo.setCell(r, 5, deger("DURUM"));
        tablo.setCell(r, 6, deger("STOK_STOKNO"));
        tablo.setCell(r, 7, deger("FINISHKOD"));
        tablo.setCell(r, 8, deger("ADI"));
        tablo.setCell(r, 9, deger("MARKA"));
        tablo.setCell(r, 10, deger("NETFIYAT"));
        tablo.setCell(r, 11, deger("KDVDAHIL"));
        // The line as the basket will total it: the rounded VAT-inclusive unit price times the quantity.
        const double kdvDahil = adaylar_.realAt(a, static_cast<std::size_t>(adaylar_.columnIndex("KDVDAHIL")));
        if (s.girdi.hata.isEmpty()) tablo.setReal(r, 12, data::IkiHaneYuvarla(kdvDahil * s.girdi.miktar));
        if (adaylar_.columnIndex("MUADILVAR") >= 0) tablo.setCell(r, 13, deger("MUADILVAR"));
    }
    cxGridHizli->detach();
    hizlisatirlar.SetData(std::move(tablo));
    data::FloatFormatla(hizlisatirlar);
    cxGridHizli->setDataSet(&hizlisatirlar);
    cxGridHizli->KolonGenislikleri();

    QStringList ozet;
    ozet << QString::fromUtf8("%1 satır").arg(satirlar_.size());
    for (const auto sonuc : {HizliSonuc::Bulundu, HizliSonuc::BirdenCok, HizliSonuc::Bulunamadi,
                             HizliSonuc::MiktarHatali, HizliSonuc::Eklendi, HizliSonuc::Eklenmedi})
        if (sayilar[sonuc] > 0) ozet << QStringLiteral("%1: %2").arg(HizliSonucYazisi(sonuc)).arg(sayilar[sonuc]);
    ozetl->setText(ozet.join(QStringLiteral(", ")));
    SepeteEkleTusu->setEnabled(sayilar[HizliSonuc::Bulundu] > 0);
}

QAction* HizliSiparisBagla(TSepet& sepet)
{
    TForm1& f = sepet.form();
    if (!f.Genelmenu) return nullptr;
    auto* eylem = new QAction(QString::fromUtf8(kHizliSiparis), f.Genelmenu);
    eylem->setObjectName(QStringLiteral("HizliSiparis1"));
    eylem->setShortcut(QKeySequence(QString::fromLatin1(kHizliSiparisKisayol)));
    // The shortcut works with the menu closed too.
    eylem->setShortcutContext(Qt::WindowShortcut);
    const auto eylemler = f.Genelmenu->actions();
    f.Genelmenu->insertAction(eylemler.isEmpty() ? nullptr : eylemler.front(), eylem);
    f.addAction(eylem);
    QObject::connect(eylem, &QAction::triggered, &sepet, [&sepet] {
        try {
            Thizlisiparis pencere(sepet);
            pencere.exec();
        } catch (...) {
            HataGoster(std::current_exception());
        }
    });
    return eylem;
}

} // namespace durnak::client
