/*
 * Runs Qt Test cases for the main window TForm1: its tabs, menus and panels as built, the legend
 * against the grid's own pictures, the search field's upper-casing, the adaptation to user types,
 * the close question and the start-up sequence. Each case builds its own TForm1 from a
 * TForm1Kancalari, whose hooks replace the sign-in and the start-up loads, with bildirimKanali set
 * to false. Cases that could end the process replace ProgramiBitir with a lambda that records exit
 * codes. Start-up cases call FormCreate and then wait for acilisYuklemeleriBitti, because the
 * loads finish after FormCreate returns.
 */
#include <atomic>
#include <map>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QSignalSpy>

#include "app/arkaplan.hpp"
#include "app/simgeler.hpp"
#include "app/dagitim.hpp"
#include "app/sekmeler.hpp"
#include "app/anapencere.hpp"
#include "durnak/data/clientdataset.hpp"
#include "durnak/data/datasethelpers.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "durnak/grid/icons.hpp"
#include "durnak/protocol/table.hpp"
#include "testkit/modal.hpp"
#include "testler.hpp"

using namespace durnak::client;
namespace data = durnak::data;
namespace grid = durnak::grid;
namespace protocol = durnak::protocol;
using durnak::testler::GorulenMesaj;

namespace {

QStringList menuYazilari(QMenu* menu)
{
    // Flattens a menu to its action texts, with separators as "-", so a whole menu can be compared
    // in one QCOMPARE.
    QStringList yazilar;
    for (QAction* a : menu->actions()) yazilar << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return yazilar;
}

std::optional<KolonAyarlari::Ayar> ayar(KolonAyarlari* k, const char* alan)
{
    // The field name is converted from Latin-1; nullopt means the settings hold nothing for that
    // column.
    return k->Ayari(QString::fromLatin1(alan));
}


struct IzgaraSimgesi {
    QImage resim;  // 24x24, over the row's background
    // The background of the row the picture was cut from. It is used to fill the label's ground so
    // that exact pixel comparison can succeed.
    QColor zemin;
};

// The picture a grid draws for each DURUM code.
std::map<int, IzgaraSimgesi> izgaradakiDurumSimgeleri()
{
    // Six rows with DURUM 0..5, so a row's index equals its code.
    protocol::Table tablo({{"DURUM", protocol::FieldType::Int32}});
    for (int kod = 0; kod <= 5; ++kod) tablo.setCell(tablo.appendRow(), 0, protocol::Cell(std::int64_t(kod)));
    data::TClientDataSet satirlar;
    data::AssignPacket(std::move(tablo), satirlar);
    grid::GridColumn durum = grid::kindColumn("DURUM", "Durum", "DURUM", 1, grid::CellKind::Durum);
    durum.alignment = Qt::AlignCenter;
    grid::DurnakGrid izgara;
    izgara.setColumns({durum});
    izgara.setDataSet(&satirlar);
    // Rows 30px tall leave the picture room inside each cell; the picture is cut from the cell's
    // centre.
    izgara.setDataRowHeight(30);
    izgara.resize(300, 400);
    // The grid is shown so that its viewport is laid out and can be grabbed.
    izgara.show();
    // With no selection and no current row, no cell carries highlight colours in the grab.
    izgara.clearSelection();
    izgara.setCurrentIndex({});
    // RGB32 drops alpha, matching the format etikettekiResim renders into, so the images compare
    // pixel for pixel.
    const QImage goruntu = izgara.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::map<int, IzgaraSimgesi> simgeler;
    for (int kod = 0; kod <= 5; ++kod) {
        const QRect hucre = izgara.visualRect(izgara.gridModel()->index(kod, 0));
        // This centres the picture in the cell: with a 30px row and a 24px picture, the top offset
        // is (30 - 24) / 2 = 3.
        const QPoint kose(hucre.left() + (hucre.width() - grid::kIconSize) / 2,
                          hucre.top() + (hucre.height() - grid::kIconSize) / 2);
        // The background is chosen by row parity, and the row index is the code.
        simgeler[kod] = {goruntu.copy(QRect(kose, QSize(grid::kIconSize, grid::kIconSize))),
                         kod % 2 == 0 ? izgara.gridStyle().even.background : izgara.gridStyle().odd.background};
    }
    return simgeler;
}

// Whether the label, drawn over the given background, shows the picture somewhere.
bool etikettekiResim(QLabel* etiket, const QColor& zemin, const QImage& resim)
{
    // Renders the label and its children onto an image pre-filled with zemin, then compares the
    // picture at every position. Only an exact match counts.
    QImage goruntu(etiket->size(), QImage::Format_RGB32);
    goruntu.fill(zemin);
    etiket->render(&goruntu, {}, {}, QWidget::DrawChildren);
    // The loop bounds keep every copy inside the image; a label smaller than the picture has no
    // positions and gives false.
    for (int y = 0; y + resim.height() <= goruntu.height(); ++y)
        for (int x = 0; x + resim.width() <= goruntu.width(); ++x)
            if (goruntu.copy(x, y, resim.width(), resim.height()) == resim) return true;
    return false;
}

} // namespace

// Holds one slot per behaviour; each slot with a _data twin runs once per row of that table.
class Unit1Testi : public QObject {
    Q_OBJECT

private slots:
    void pencereDuzeni()
    {
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        TForm1 form(kancalar);

        QStringList basliklar;
        QStringList adlar;
        // Every tab must carry an icon besides its caption.
        for (int i = 0; i < form.sPageControl1->count(); ++i) {
            basliklar << form.sPageControl1->tabText(i);
            adlar << form.sPageControl1->widget(i)->objectName();
            QVERIFY(!form.sPageControl1->tabIcon(i).isNull());
        }
        QCOMPARE(basliklar, QStringList({"Stok Listesi", "Sepet", "Önceki Siparişler", "Cari Ekstre", "Yeni Stoklar",
                                         "Kampanyalı Stoklar", "Duyurular", "Bakiyeler"}));
        QCOMPARE(adlar, QStringList({"sstoklistesi", "ssepet", "sonceki", "sccariekstre", "syeniler", "skampanyali",
                                     "sTabSheetduyuru", "sTabbakiyeler"}));
        // The stock list is the page shown first.
        QCOMPARE(form.sPageControl1->currentWidget(), form.sstoklistesi);

        QCOMPARE(menuYazilari(form.Genelmenu), QStringList({"Mail Gönder", "-", "Şifre Değiştirme İsteği", "-",
                                                            "Web Sitesi", "-", "Çıkış", "-", "Raporlar"}));
        // Button3 opens Genelmenu.
        QCOMPARE(form.Button3->menu(), form.Genelmenu);
        QCOMPARE(form.M1->objectName(), QString("M1"));
        QCOMPARE(form.M1->text(), QString("Mail Gönder"));
        QCOMPARE(form.N4->objectName(), QString("N4"));
        QCOMPARE(form.N4->text(), QString("Şifre Değiştirme İsteği"));
        QCOMPARE(menuYazilari(form.popstok), QStringList({"Sepete Ekle", "Sipariş Bakiyeleriniz", "Siparişleri Göster"}));
        QCOMPARE(menuYazilari(form.PopupMenu1), QStringList({"Satır Değiştir", "-", "Satır Sil", "-", "Hepsini Sil"}));
        QCOMPARE(menuYazilari(form.poponceki),
                 QStringList({"Siparişi İncele", "-", "Sipariş Bakiyeleriniz", "-", "Tüm Siparişler"}));
        QCOMPARE(menuYazilari(form.popekstre), QStringList({"Hareket İncele"}));

        // Hidden until the user type or a load asks for them.
        QVERIFY(form.musteritus->isHidden());
        QVERIFY(!form.R1->isVisible());
        for (QWidget* gif : {static_cast<QWidget*>(form.gifstokara), static_cast<QWidget*>(form.gifyeniler),
                             static_cast<QWidget*>(form.gifkampanyali), static_cast<QWidget*>(form.gifduyuru),
                             static_cast<QWidget*>(form.gifoncekiler), static_cast<QWidget*>(form.gifekstre)})
            QVERIFY(gif->isHidden());
        QCOMPARE(form.RxGIFAnimator2->maximumHeight(), 0);
        QCOMPARE(form.SpeedButton2->toolTip(), QString("Ara"));
        QCOMPARE(form.SpeedButton1->toolTip(), QString("Temizle"));
        // These heights are checked on the constructed form, which is never shown or resized.
        QCOMPARE(form.Panel1->height(), 100);
        QCOMPARE(form.Panel2->height(), 35);
        QCOMPARE(form.Panel3->height(), 27);
        QCOMPARE(form.Panel5->height(), 40);
    }

    void lejantIzgaradakiSimgeleriGosterir()
    {
        // A buyer reads a row's icon by the legend under the grid: each state's legend
        // icon is exactly the picture the grid draws for that code, and no other's.
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        TForm1 form(kancalar);
        // The window is shown large and waited for until exposed, so Panel3's labels are laid out
        // at their real size before rendering.
        form.resize(1600, 900);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const auto izgarada = izgaradakiDurumSimgeleri();
        for (int kod = 0; kod <= 5; ++kod) {
            auto* etiket = form.Panel3->findChild<QLabel*>(QStringLiteral("durumsimge%1").arg(kod));
            QVERIFY2(etiket, qPrintable(QString::number(kod)));
            // Each legend label is checked against all six grid pictures. It must contain its own
            // code's picture and none of the others', which catches both a wrong picture and two
            // codes sharing one.
            for (const auto& [baska, simge] : izgarada) {
                QVERIFY2(etikettekiResim(etiket, simge.zemin, simge.resim) == (baska == kod),
                         qPrintable(QString("lejant %1, ızgara %2").arg(kod).arg(baska)));
            }
        }
        QStringList yazilar;
        // Only labels with text are collected, so the icon labels drop out. The expected list
        // follows the legend's order, not code order.
        for (auto* l : form.Panel3->findChildren<QLabel*>())
            if (!l->text().isEmpty()) yazilar << l->text();
        QCOMPARE(yazilar, QStringList({"Durum Açıklaması:    ", " Stok mevcut  ", " Telefon Açınız  ", " Yolda  ",
                                       " Tedarik Sürecinde ", " Özel Sipariş  ", " Yok  "}));
    }

    void aramaAlaniBuyukHarfYazar()
    {
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        TForm1 form(kancalar);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.araedit->setFocus();
        QTest::keyClicks(form.araedit, "filtre i");
        // The lower-case i comes out as the dotted capital İ, Turkish upper-casing, not as I.
        QCOMPARE(form.araedit->text(), QString("FİLTRE İ"));
    }

    void mesgulAnimasyonuGorununceOynar()
    {
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        TForm1 form(kancalar);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The busy animation runs only while its widget is shown, and hiding stops it again.
        QVERIFY(!form.gifekstre->oynuyor());
        form.gifekstre->show();
        QVERIFY(form.gifekstre->oynuyor());
        form.gifekstre->hide();
        QVERIFY(!form.gifekstre->oynuyor());
    }

    void kullaniciTipi_data()
    {
        QTest::addColumn<int>("tip");
        QTest::addColumn<bool>("temsilci");  // musteritus, R1, KALAN/ALINAN/VERILEN offered
        QTest::addColumn<bool>("durumGizli");
        QTest::addColumn<bool>("kampanyaGizli");

        // Types 1 and 2 show the representative controls, 3 hides the DURUM column, 4 hides the
        // campaign, and 0 and 5 change nothing.
        QTest::newRow("0: tasarım") << 0 << false << false << false;
        QTest::newRow("1: temsilci") << 1 << true << false << false;
        QTest::newRow("2: temsilci") << 2 << true << false << false;
        QTest::newRow("3: durum yok") << 3 << false << true << false;
        QTest::newRow("4: kampanya yok") << 4 << false << false << true;
        QTest::newRow("5: tasarım") << 5 << false << false << false;
    }

    void kullaniciTipi()
    {
        QFETCH(int, tip);
        QFETCH(bool, temsilci);
        QFETCH(bool, durumGizli);
        QFETCH(bool, kampanyaGizli);

        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        TForm1 form(kancalar);
        // The adaptation is called directly, without FormCreate or a sign-in.
        form.KullaniciTipineUyarla(tip);

        QCOMPARE(!form.musteritus->isHidden(), temsilci);
        QCOMPARE(form.R1->isVisible(), temsilci);

        const KolonAyarlari::Ayar acik{true, true};
        const KolonAyarlari::Ayar kapali{false, false};
        // Maps a flag to the expected setting, or to nullopt when no setting should exist at all.
        auto beklenen = [](bool var, KolonAyarlari::Ayar a) {
            return var ? std::optional<KolonAyarlari::Ayar>(a) : std::nullopt;
        };
        // KALAN is offered in all four grids for representatives only.
        for (KolonAyarlari* k : {form.cxGrid1DBTableView1Kolonlari, form.cxGridDBTableView1Kolonlari,
                                 form.cxGridDBTableView5Kolonlari, form.cxGridDBTableViewkampanyaliKolonlari})
            QCOMPARE(ayar(k, "KALAN"), beklenen(temsilci, acik));
        for (KolonAyarlari* k : {form.cxGrid1DBTableView1Kolonlari, form.cxGridDBTableView5Kolonlari,
                                 form.cxGridDBTableViewkampanyaliKolonlari}) {
            QCOMPARE(ayar(k, "ALINANSIPARIS"), beklenen(temsilci, acik));
            QCOMPARE(ayar(k, "VERILENSIPARIS"), beklenen(temsilci, acik));
        }
        // The basket grid has no order columns.
        QCOMPARE(ayar(form.cxGridDBTableView1Kolonlari, "ALINANSIPARIS"), std::nullopt);

        // Type 3 switches DURUM off in the basket grid only; the stock grid never gets a DURUM
        // setting.
        QCOMPARE(ayar(form.cxGridDBTableView1Kolonlari, "DURUM"), beklenen(durumGizli, kapali));
        QCOMPARE(ayar(form.cxGrid1DBTableView1Kolonlari, "DURUM"), std::nullopt);

        const int kampanya = form.sPageControl1->indexOf(form.skampanyali);
        // Type 4 hides the campaign tab and switches off KAMPFIYAT and K in the two other grids;
        // the campaign grid itself gets no setting for KAMPFIYAT.
        QCOMPARE(form.sPageControl1->isTabVisible(kampanya), !kampanyaGizli);
        for (KolonAyarlari* k : {form.cxGrid1DBTableView1Kolonlari, form.cxGridDBTableView5Kolonlari}) {
            QCOMPARE(ayar(k, "KAMPFIYAT"), beklenen(kampanyaGizli, kapali));
            QCOMPARE(ayar(k, "K"), beklenen(kampanyaGizli, kapali));
        }
        QCOMPARE(ayar(form.cxGridDBTableViewkampanyaliKolonlari, "KAMPFIYAT"), std::nullopt);
    }

    void kapatmaSorusu_data()
    {
        // cevap is either a button's text or "enter", which means pressing Return.
        QTest::addColumn<QString>("cevap");
        QTest::addColumn<bool>("bitti");
        QTest::newRow("Evet: süreç 0 ile biter") << "Evet" << true;
        QTest::newRow("Hayır: pencere açık kalır") << "Hayır" << false;
        QTest::newRow("Enter odaktaki Evet'i seçer") << "enter" << true;
    }

    void kapatmaSorusu()
    {
        QFETCH(QString, cevap);
        QFETCH(bool, bitti);

        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        TForm1 form(kancalar);
        QList<int> cikislar;
        // Exit codes are recorded instead of ending the test process.
        form.ProgramiBitir = [&](int kod) { cikislar << kod; };
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        GorulenMesaj mesaj;
        // The answer is set up before the trigger, because the box opens within it; mesaj records
        // the title, text and focused button the box showed.
        durnak::testler::mesajiCevapla(mesaj, [&](QMessageBox& kutu) {
            if (cevap == "enter")
                QTest::keyClick(&kutu, Qt::Key_Return);
            else
                durnak::testler::dugmeyeBas(kutu, cevap);
        });
        // The title-bar close box and "Çıkış" both come here.
        form.G1->trigger();
        QVERIFY(mesaj.goruldu);
        QCOMPARE(mesaj.baslik, QString("Soru"));
        QCOMPARE(mesaj.metin, QString("Programdan Çıkmak İstiyor musunuz ?"));
        // Evet holds the focus, which is why Return also answers yes in the third row.
        QCOMPARE(mesaj.odak, QString("Evet"));
        // Yes calls ProgramiBitir once with 0; No makes no call.
        QCOMPARE(cikislar, bitti ? QList<int>{0} : QList<int>{});
        // Either way the window is not closed normally: the process end is the only way out.
        QVERIFY(form.isVisible());
    }

    void olusturmaGirisReddedilirseSurecBiter_data()
    {
        QTest::addColumn<bool>("girisTamam");
        QTest::addColumn<QString>("disip");
        // The two rows are a refused sign-in and an accepted one whose FDisip holds only blanks.
        QTest::newRow("giriş iptal") << false << "1.2.3.4";
        QTest::newRow("dış adres yok") << true << "   ";
    }

    void olusturmaGirisReddedilirseSurecBiter()
    {
        QFETCH(bool, girisTamam);
        QFETCH(QString, disip);
        std::atomic<int> yuklemeler{0};
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        kancalar.girisYap = [&](TForm1& f) {
            f.sbilgi.FDisip = disip.toStdString();
            // Type 4 would hide the campaign tab if the adaptation ran, and the final check relies
            // on that.
            f.sbilgi.FMusteriTipi = 4;
            return girisTamam;
        };
        kancalar.balonYaz = [&](TForm1&, const TSonucBilgisi&) { ++yuklemeler; };
        TForm1 form(kancalar);
        QList<int> cikislar;
        form.ProgramiBitir = [&](int kod) { cikislar << kod; };
        // FormCreate is called directly; the window is never shown.
        form.FormCreate();
        QCOMPARE(cikislar, QList<int>{0});
        // The short wait gives a wrongly started load time to reach balonYaz, and the count must
        // stay 0.
        QTest::qWait(50);
        QCOMPARE(yuklemeler.load(), 0);
        // Nothing after the sign-in ran: no adaptation either.
        QVERIFY(form.sPageControl1->isTabVisible(form.sPageControl1->indexOf(form.skampanyali)));
    }

    void olusturmaAdimlariSirayla()
    {
        QStringList sira;
        QList<bool> isciMi;
        QString girisHost;
        QString etiketYuklemedeyken;
        // Makes only the first bannerUst step throw, to show that one failing load does not stop
        // the rest.
        std::atomic<bool> hataAt{true};
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        kancalar.girisYap = [&](TForm1& f) {
            // The sign-in sees the connection parameters already set, and the host is compared
            // with dagitim::kGenelSunucu below.
            girisHost = f.bagc.Params().Values("HostName");
            // The sign-in fills the session record; the labels come from it.
            f.sbilgi.FDisip = "85.1.2.3";
            f.sbilgi.FMusteriTipi = 2;
            f.sbilgi.FADI = "AHMET";
            f.sbilgi.FCariAdi = "YILDIZ OTO";
            f.sbilgi.FSaticiAdi = "Mehmet Kaya";
            f.sbilgi.FSaticiTelefon = "0532 000 00 00";
            f.sbilgi.FSaticiMail = "mehmet@durnak.example";
            sira << "giris";
            return true;
        };
        // Builds a step hook that records its name and whether it ran off the main thread. ad is
        // captured by value because the inner lambda outlives the call to adim.
        auto adim = [&](const char* ad) {
            return [&, ad](TForm1& f) {
                // The thread is measured in the step itself, before the record is posted to the
                // main thread.
                const bool isci = !AnaThreaddeMi();
                // sira is only written on the main thread.
                AnaThreaddeCalistir([&] {
                    sira << ad;
                    isciMi << isci;
                    // Only the first step to record keeps kullanicilbl's text, which shows what
                    // the label held once the loads had begun.
                    if (etiketYuklemedeyken.isEmpty()) etiketYuklemedeyken = f.kullanicilbl->text();
                });
                if (std::string_view(ad) == "bannerUst" && hataAt.exchange(false))
                    throw std::runtime_error("Banner okunamadı");
            };
        };
        kancalar.kayanYaziAl = adim("kayanYazi");
        kancalar.bannerResimAl = adim("banner");
        kancalar.bannerResimAlUst = adim("bannerUst");
        kancalar.bannerResimAlAlt = adim("bannerAlt");
        kancalar.acilisReklamAdetAl = adim("acilisAdet");
        // balonYaz takes an extra argument, so the recording step is wrapped to fit it.
        kancalar.balonYaz = [balon = adim("balon")](TForm1& f, const TSonucBilgisi&) { balon(f); };
        // The hook records directly, without posting; its isciMi entry is expected to be false,
        // meaning the main thread.
        kancalar.acilisReklamlariGoster = [&](TForm1&) {
            sira << "acilisGoster";
            isciMi << !AnaThreaddeMi();
        };

        QStringList hatalar;
        // Each error is recorded with the step last recorded at the time it showed; the previous
        // shower is restored after the wait.
        auto onceki = HataGostericiAyarla([&](const QString& m) { hatalar << m + "@" + sira.last(); });
        TForm1 form(kancalar);
        QList<int> cikislar;
        form.ProgramiBitir = [&](int kod) { cikislar << kod; };
        QSignalSpy bitti(&form, &TForm1::acilisYuklemeleriBitti);
        form.FormCreate();
        // The creation handler does not wait for the loads.
        QCOMPARE(sira, QStringList({"giris"}));
        // QTRY_COMPARE spins the event loop, which lets the posted main-thread writes run.
        QTRY_COMPARE(bitti.count(), 1);
        HataGostericiAyarla(onceki);

        QVERIFY(cikislar.isEmpty());
        QCOMPARE(form.windowTitle(), QString("Durnak Otomotiv B2B Programı"));
        QCOMPARE(QCoreApplication::applicationName(), QString("Durnak Otomotiv B2B"));
        QCOMPARE(girisHost, QString::fromUtf8(dagitim::kGenelSunucu));
        QCOMPARE(form.bagc.Params().Values("Port"), QString("9090"));
        QCOMPARE(form.websitesi1->text(), QString::fromUtf8(dagitim::kWebSitesi));
        QVERIFY(!form.sbilgi.FBilgiSayarAdi.empty());
        QVERIFY(!form.sbilgi.FBilgisayarKullanici.empty());
        QVERIFY(!form.sbilgi.FIcip.empty());
        QCOMPARE(form._acilisadet, 0);
        QVERIFY(!form._acilisgoruldu);

        // The loads run side by side, in any order; the opening advertisements wait for them
        // all. The failing banner did not stop the others; its error shows after the
        // main-thread step.
        QCOMPARE(sira.size(), 8);
        // Eight entries are expected: the sign-in, six loads and acilisGoster.
        QCOMPARE(sira.first(), QString("giris"));
        QCOMPARE(sira.last(), QString("acilisGoster"));
        // Positions 1..6 are the loads; they are sorted because their order varies from run to
        // run.
        QStringList yuklemeler = sira.mid(1, 6);
        yuklemeler.sort();
        QCOMPARE(yuklemeler,
                 QStringList({"acilisAdet", "balon", "banner", "bannerAlt", "bannerUst", "kayanYazi"}));
        // Six worker entries for the loads, then false for acilisGoster.
        QCOMPARE(isciMi, QList<bool>({true, true, true, true, true, true, false}));
        // The suffix @acilisGoster shows the banner error appeared only after the final
        // main-thread step had been recorded.
        QCOMPARE(hatalar, QStringList({"Banner okunamadı@acilisGoster"}));
        // AnaBilgiAl ran first, on the worker, with its writes on the main thread.
        QCOMPARE(etiketYuklemedeyken, QString("AHMET"));
        QCOMPARE(form.cariadilbl->text(), QString("YILDIZ OTO"));
        QCOMPARE(form.saticilbl->text(),
                 QString("Mehmet Kaya Telefonu: 0532 000 00 00 email: mehmet@durnak.example"));
        // Type 2 adaptation.
        QVERIFY(!form.musteritus->isHidden());
        QVERIFY(form.R1->isVisible());
    }

    // Over a slow line each load is mostly waiting: they run at the same time, so the
    // start-up costs about one load's time. Every load here waits until all have started.
    void baslangicYuklemeleriYanYana()
    {
        // Six counts the five Adim hooks plus balonYaz.
        constexpr int kYuklemeSayisi = 6;
        std::mutex kilit;
        std::condition_variable hepsiBasladi;
        int baslayan = 0;
        std::atomic<int> birlikteCalisan{0};
        const auto bekleyen = [&](TForm1&) {
            std::unique_lock lock(kilit);
            // The sixth load to start wakes the others, and each that sees all six started within
            // 5 seconds counts itself. Loads run one after another would each time out alone, and
            // the count would fall short of 6.
            if (++baslayan == kYuklemeSayisi) hepsiBasladi.notify_all();
            if (hepsiBasladi.wait_for(lock, std::chrono::seconds(5), [&] { return baslayan == kYuklemeSayisi; }))
                ++birlikteCalisan;
        };
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        kancalar.girisYap = [](TForm1& f) {
            f.sbilgi.FDisip = "85.1.2.3";
            return true;
        };
        for (TForm1Kancalari::Adim* adim : {&kancalar.kayanYaziAl, &kancalar.bannerResimAl, &kancalar.bannerResimAlUst,
                                            &kancalar.bannerResimAlAlt, &kancalar.acilisReklamAdetAl})
            *adim = bekleyen;
        kancalar.balonYaz = [&](TForm1& f, const TSonucBilgisi&) { bekleyen(f); };
        TForm1 form(kancalar);
        form.ProgramiBitir = [](int) {};
        QSignalSpy bitti(&form, &TForm1::acilisYuklemeleriBitti);
        form.FormCreate();
        // 40 seconds covers the case where six loads each wait out their 5 seconds in turn, 30
        // seconds in all.
        QTRY_COMPARE_WITH_TIMEOUT(bitti.count(), 1, 40000);
        QCOMPARE(birlikteCalisan.load(), kYuklemeSayisi);
    }

    // The counters of the start-up loads ask with the session record as the sign-in left it,
    // copied on the main thread before the worker starts: the main thread may change sbilgi
    // while the loads run (the console picks another customer).
    void baslangicSayaclariGiristekiOturumlaSorar()
    {
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        kancalar.girisYap = [](TForm1& f) {
            f.sbilgi.FDisip = "85.1.2.3";
            f.sbilgi.FCARINO = 1001;
            return true;
        };
        // An earlier load of the same worker step; the change is made on the main thread.
        kancalar.kayanYaziAl = [](TForm1& f) { AnaThreaddeCalistir([&f] { f.sbilgi.FCARINO = 1009; }); };
        int sorulanCari = 0;
        bool oturumunKendisi = true;
        // Records the customer balonYaz was asked with, and whether it was handed sbilgi itself.
        kancalar.balonYaz = [&](TForm1& f, const TSonucBilgisi& bilgi) {
            sorulanCari = bilgi.FCARINO;
            oturumunKendisi = &bilgi == &f.sbilgi;
        };
        TForm1 form(kancalar);
        form.ProgramiBitir = [](int) {};
        QSignalSpy bitti(&form, &TForm1::acilisYuklemeleriBitti);
        form.FormCreate();
        QTRY_COMPARE(bitti.count(), 1);
        // The session did change to 1009, yet balonYaz saw 1001 in a separate copy.
        QCOMPARE(form.sbilgi.FCARINO, 1009);
        QCOMPARE(sorulanCari, 1001);
        QVERIFY(!oturumunKendisi);
    }

    void girisKancasiYoksaPencereTasarimdaki()
    {
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        // With no girisYap hook, FormCreate neither ends the process nor stops the loads from
        // finishing.
        TForm1 form(kancalar);
        QList<int> cikislar;
        form.ProgramiBitir = [&](int kod) { cikislar << kod; };
        QSignalSpy bitti(&form, &TForm1::acilisYuklemeleriBitti);
        form.FormCreate();
        QTRY_COMPARE(bitti.count(), 1);
        QVERIFY(cikislar.isEmpty());
    }

    void kucultulmusBaslangicBuyutulur()
    {
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        std::atomic<bool> birak{false};
        // The hook blocks until birak is set, so the window can be minimised while a load is still
        // running; once the loads end, the window is expected to be maximised.
        kancalar.balonYaz = [&](TForm1&, const TSonucBilgisi&) {
            while (!birak) QThread::msleep(1);
        };
        TForm1 form(kancalar);
        QSignalSpy bitti(&form, &TForm1::acilisYuklemeleriBitti);
        form.FormCreate();
        form.showMinimized();
        QTRY_VERIFY(form.isMinimized());
        birak = true;
        QTRY_COMPARE(bitti.count(), 1);
        QTRY_VERIFY(form.windowState() & Qt::WindowMaximized);
    }

    void sekmeGosterGizleSinyalleri()
    {
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        TForm1 form(kancalar);
        QList<QString> olaylar;
        connect(&form, &TForm1::sekmeGosterildi, [&](QWidget* s) { olaylar << "göster:" + s->objectName(); });
        connect(&form, &TForm1::sekmeGizlendi, [&](QWidget* s) { olaylar << "gizle:" + s->objectName(); });
        // Switching tabs emits sekmeGizlendi for the page left before sekmeGosterildi for the page
        // entered, starting from the stock list; the form is never shown.
        form.sPageControl1->setCurrentWidget(form.sTabbakiyeler);
        form.sPageControl1->setCurrentWidget(form.syeniler);
        QCOMPARE(olaylar, QList<QString>({"gizle:sstoklistesi", "göster:sTabbakiyeler", "gizle:sTabbakiyeler",
                                          "göster:syeniler"}));
    }
};

QObject* anaPencereTesti()
{
    // Returns a new Unit1Testi with no parent, so the caller owns it.
    return new Unit1Testi;
}

#include "anapencere_test.moc"
