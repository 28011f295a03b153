/*
 * Tests the client's user-facing helpers: MesajGoster's results, captions, focus and centring; the
 * message font size on every kind of message box; the fallback when a saved document cannot be
 * shown; Qt's Turkish texts in file dialogs and button boxes; the computer ID built from disk
 * serials and network adapters under a given root; host-name shortening; the data folder; and the
 * connection-failure message raised from a worker thread. Dialogs are answered through the testkit
 * helpers, whose handlers are set up before the call that opens the box. Global settings a test
 * changes are restored before its checks or at its end.
 */
#include <QCoreApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QHostAddress>
#include <QLabel>
#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>
#include <QTranslator>

#include <atomic>

#include "app/arkaplan.hpp"
#include "app/belgeac.hpp"
#include "app/ceviriler.hpp"
#include "app/istasyon.hpp"
#include "app/mesajlar.hpp"
#include "server/baglanti.hpp"
#include "testkit/modal.hpp"
#include "testler.hpp"

using namespace durnak::client;
using durnak::testler::GorulenMesaj;

namespace {

// Files of a fixture tree: path under the root -> content (a trailing "/" makes a folder).
using Agac = QList<QPair<QString, QByteArray>>;

// Builds a fixture tree under kok. An entry ending in '/' only creates that folder, and its
// content is ignored; any other entry gets its parent folders made and its bytes written. A file
// that cannot be opened fails the test and stops the tree there.
void agacKur(const QString& kok, const Agac& agac)
{
    for (const auto& [yol, icerik] : agac) {
        const QString tam = kok + QLatin1Char('/') + yol;
        if (yol.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(tam);
            continue;
        }
        QDir().mkpath(QFileInfo(tam).path());
        QFile dosya(tam);
        QVERIFY(dosya.open(QIODevice::WriteOnly));
        dosya.write(icerik);
    }
}

} // namespace

class UtilsTesti : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the box type, its buttons, the focused button, the user's action and the
    // expected result. The Escape rows show the mapping: with Yes/No it answers mrNo, with only OK
    // it answers mrOk, and with Cancel among Abort and Ignore it answers mrCancel even though
    // Abort has focus.
    void mesajGoster_data()
    {
        QTest::addColumn<int>("tur");
        QTest::addColumn<QList<int>>("dugmeler");
        QTest::addColumn<int>("odak");
        QTest::addColumn<QString>("eylem");  // "enter", "escape" or a caption to click
        QTest::addColumn<int>("sonuc");
        QTest::addColumn<QString>("baslik");
        QTest::addColumn<QStringList>("yazilar");

        const QList<int> evetHayir{mbYes, mbNo};
        const QStringList evetHayirYazi{"Evet", "Hayır"};
        QTest::newRow("soru, Hayır odakta, Enter") << int(mtConfirmation) << evetHayir << int(mbNo) << "enter"
                                                   << int(mrNo) << "Soru" << evetHayirYazi;
        QTest::newRow("soru, Evet odakta, Enter") << int(mtConfirmation) << evetHayir << int(mbYes) << "enter"
                                                  << int(mrYes) << "Soru" << evetHayirYazi;
        QTest::newRow("soru, Hayır tıklandı") << int(mtConfirmation) << evetHayir << int(mbYes) << "Hayır"
                                              << int(mrNo) << "Soru" << evetHayirYazi;
        QTest::newRow("soru, Escape Hayır sayılır") << int(mtConfirmation) << evetHayir << int(mbYes) << "escape"
                                                    << int(mrNo) << "Soru" << evetHayirYazi;
        QTest::newRow("uyarı, Tamam") << int(mtWarning) << QList<int>{mbOK} << int(mbOK) << "enter" << int(mrOk)
                                      << "Uyarı" << QStringList{"Tamam"};
        QTest::newRow("hata, Escape Tamam sayılır") << int(mtError) << QList<int>{mbOK} << int(mbOK) << "escape"
                                                    << int(mrOk) << "Hata" << QStringList{"Tamam"};
        QTest::newRow("bilgi, Tamam tıklandı") << int(mtInformation) << QList<int>{mbOK} << int(mbOK) << "Tamam"
                                               << int(mrOk) << "Bilgi" << QStringList{"Tamam"};
        // Captions follow the button order: mbCancel 'Vazgeç', mbAbort 'İptal', mbRetry 'Tekrar',
        // mbIgnore 'Atla'.
        QTest::newRow("diğer düğmeler") << int(mtWarning)
                                        << QList<int>{mbCancel, mbAbort, mbRetry, mbIgnore} << int(mbRetry)
                                        << "enter" << int(mrRetry) << "Uyarı"
                                        << QStringList{"Vazgeç", "İptal", "Tekrar", "Atla"};
        QTest::newRow("Vazgeç varken Escape") << int(mtWarning) << QList<int>{mbAbort, mbIgnore, mbCancel}
                                              << int(mbAbort) << "escape" << int(mrCancel) << "Uyarı"
                                              << QStringList{"İptal", "Atla", "Vazgeç"};
        QTest::newRow("Atla tıklandı") << int(mtWarning) << QList<int>{mbAbort, mbIgnore} << int(mbAbort) << "Atla"
                                       << int(mrIgnore) << "Uyarı" << QStringList{"İptal", "Atla"};
    }

    void mesajGoster()
    {
        QFETCH(int, tur);
        QFETCH(QList<int>, dugmeler);
        QFETCH(int, odak);
        QFETCH(QString, eylem);
        QFETCH(int, sonuc);
        QFETCH(QString, baslik);
        QFETCH(QStringList, yazilar);

        GorulenMesaj gorulen;
        QPoint merkezFarki;
        // The handler runs while the modal box is open. It measures the box's centre against the
        // primary screen's available area, then presses the key or clicks the named caption, which
        // closes the box and lets MesajGoster return.
        durnak::testler::mesajiCevapla(gorulen, [&](QMessageBox& kutu) {
            merkezFarki = kutu.frameGeometry().center() -
                          QGuiApplication::primaryScreen()->availableGeometry().center();
            if (eylem == "enter")
                QTest::keyClick(&kutu, Qt::Key_Return);
            else if (eylem == "escape")
                QTest::keyClick(&kutu, Qt::Key_Escape);
            else
                durnak::testler::dugmeyeBas(kutu, eylem);
        });
        const std::vector<int> liste(dugmeler.begin(), dugmeler.end());
        QCOMPARE(MesajGoster("Programdan Çıkmak İstiyor musunuz ?", tur, liste, odak), sonuc);
        QVERIFY(gorulen.goruldu);
        QCOMPARE(gorulen.baslik, baslik);
        QCOMPARE(gorulen.metin, QString("Programdan Çıkmak İstiyor musunuz ?"));
        // Both lists are sorted, so only which captions appear is checked, not their order on
        // screen.
        QStringList gorulenYazilar = gorulen.dugmeler;
        QStringList beklenen = yazilar;
        gorulenYazilar.sort();
        beklenen.sort();
        QCOMPARE(gorulenYazilar, beklenen);
        // The focused button must carry the same caption that DugmeYazisi gives for odak.
        QCOMPARE(gorulen.odak, DugmeYazisi(odak));
        // Allows 2 px each way for rounding of the centred position.
        QVERIFY2(qAbs(merkezFarki.x()) <= 2 && qAbs(merkezFarki.y()) <= 2, "dialog not centred on the screen");
    }

    // The message font reaches every message box the user sees, whoever opens it: its text
    // and its buttons.
    void mesajYazisiHerKutuda_data()
    {
        // Four ways of opening a box: the program's helper, HataGoster, a static QMessageBox call,
        // and a box the caller builds with a parent window.
        QTest::addColumn<QString>("acan");
        for (const char* acan : {"MesajGoster", "varsayılan hata gösterimi", "QMessageBox::information",
                                 "pencerenin kendi kutusu"})
            QTest::newRow(acan) << QString::fromUtf8(acan);
    }

    void mesajYazisiHerKutuda()
    {
        QFETCH(QString, acan);
        const int eskiBoyut = MesajYaziBoyutu();
        // Installs an empty error handler and keeps the previous one, so the HataGoster row takes
        // its default path. Both this handler and the font size are restored before the checks.
        const HataGosterici eskiGosterici = HataGostericiAyarla({});
        MesajYaziBoyutuAyarla(15);
        QList<int> boyutlar;
        // Runs when the next QMessageBox opens. It records the point size of every label that has
        // text and of every button, then clicks the first button to end exec.
        durnak::testler::modaldaCalistir<QMessageBox>([&boyutlar](QMessageBox& kutu) {
            for (QWidget* w : kutu.findChildren<QWidget*>())
                if (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty()) boyutlar << w->font().pointSize();
            for (QAbstractButton* b : kutu.buttons()) boyutlar << b->font().pointSize();
            kutu.buttons().first()->click();
        });
        if (acan == "MesajGoster") {
            MesajGoster("Kayıt Yapıldı", mtInformation, {mbOK}, mbOK);
        } else if (acan == QString::fromUtf8("varsayılan hata gösterimi")) {
            HataGoster(QStringLiteral("Beklenmeyen hata"));
        } else if (acan == "QMessageBox::information") {
            QMessageBox::information(nullptr, QStringLiteral("Bilgi"), QStringLiteral("Fiyat değiştirildi"));
        } else {
            QWidget pencere;
            // Parented to a window and exec'd directly, so this row covers a box that no program
            // helper creates.
            QMessageBox kutu(QMessageBox::Warning, QStringLiteral("Uyarı"), QStringLiteral("Kullanıcı bulunamadı"),
                             QMessageBox::NoButton, &pencere);
            kutu.addButton(QStringLiteral("Tamam"), QMessageBox::AcceptRole);
            kutu.exec();
        }
        HataGostericiAyarla(eskiGosterici);
        MesajYaziBoyutuAyarla(eskiBoyut);
        // At least two sizes must be collected, so a box whose handler never ran fails here
        // instead of passing an empty loop.
        QVERIFY(boyutlar.size() >= 2);
        for (int boyut : boyutlar) QCOMPARE(boyut, 15);
    }

    // A saved document with no viewer for it: the user hears where it was saved and may open
    // its folder; with a viewer, nothing is asked.
    void belgeAcilamazsaYeriSoylenir_data()
    {
        // With a viewer, only the document is opened and nothing is asked. Without one, answering
        // 'Evet' also opens the containing folder, and 'Hayır' opens nothing more.
        QTest::addColumn<bool>("goruntuleyiciVar");
        QTest::addColumn<QString>("cevap");
        QTest::addColumn<QStringList>("acilanlar");
        const QString belge = QStringLiteral("/tmp/belgeler/rapor1001.pdf");
        const QString klasor = QStringLiteral("/tmp/belgeler");
        QTest::newRow("görüntüleyici açar") << true << QString() << QStringList{belge};
        QTest::newRow("yok, klasör açılır") << false << QStringLiteral("Evet") << QStringList{belge, klasor};
        QTest::newRow("yok, klasör istenmez") << false << QStringLiteral("Hayır") << QStringList{belge};
    }
    void belgeAcilamazsaYeriSoylenir()
    {
        QFETCH(bool, goruntuleyiciVar);
        QFETCH(QString, cevap);
        QFETCH(QStringList, acilanlar);
        QStringList acilan;
        // Records every path handed to the desktop and reports success only when the row has a
        // viewer.
        const MasaustuAcici acici = [&](const QUrl& adres) {
            acilan << adres.toLocalFile();
            return goruntuleyiciVar;
        };
        durnak::testler::ModalSurucu s;
        // An answer is queued only for rows that expect the question; bitti then confirms every
        // queued answer was used.
        if (!cevap.isEmpty()) s.mesaj(cevap);
        BelgeyiAc(QStringLiteral("/tmp/belgeler/rapor1001.pdf"), acici);
        QVERIFY(s.bitti());
        QCOMPARE(acilan, acilanlar);
        if (goruntuleyiciVar) {
            QCOMPARE(s.mesajlar, QStringList{});
        } else {
            QCOMPARE(s.mesajlar.size(), 1);
            // The message must begin with the saved path; what follows is not checked.
            QVERIFY2(s.mesajlar.front().startsWith(QString::fromUtf8("Belge kaydedildi: /tmp/belgeler/rapor1001.pdf")),
                     qPrintable(s.mesajlar.front()));
        }
    }

    // The file dialog in Turkish down to its list: the kinds and sizes of the entries and the
    // headers; and it opens in the documents folder.
    void dosyaPenceresiTurkce()
    {
        // Loads Qt's Turkish translations into the application. They are removed again before the
        // comparisons, so a failing check leaves no translator installed.
        QTranslator* ceviri = QtCevirileriniYukle(*qApp);
        QVERIFY(ceviri);
        QTemporaryDir kok;
        QVERIFY(QDir(kok.path()).mkdir(QStringLiteral("Faturalar")));
        {
            QFile dosya(kok.filePath(QStringLiteral("liste.csv")));
            QVERIFY(dosya.open(QIODevice::WriteOnly));
            dosya.write("0123456789");
        }
        QFileDialog pencere;
        DosyaPenceresiHazirla(pencere);
        // Read before setDirectory, so it is the folder DosyaPenceresiHazirla chose.
        const QString baslangic = pencere.directory().absolutePath();
        pencere.setDirectory(kok.path());
        pencere.setViewMode(QFileDialog::Detail);
        auto* dosyalar = pencere.findChild<QFileSystemModel*>();
        // The dialog's own file-system model and its proxy must exist. The list reads through the
        // proxy, so rows found in the source model are mapped before reading.
        QVERIFY(dosyalar && pencere.proxyModel());
        // What the list shows: the model behind the dialog's proxy.
        const QAbstractProxyModel* model = pencere.proxyModel();
        // QFileSystemModel fills its rows in the background, so this waits until both the folder
        // and the file are listed.
        QTRY_COMPARE(dosyalar->rowCount(dosyalar->index(kok.path())), 2);
        const QModelIndex dosyaSirasi = model->mapFromSource(dosyalar->index(kok.filePath(QStringLiteral("liste.csv"))));
        const QModelIndex klasorSirasi = model->mapFromSource(dosyalar->index(kok.filePath(QStringLiteral("Faturalar"))));
        // Column 1 of the file is its size, and column 2 of the file and of the folder is the
        // kind. Ten bytes were written, hence '10 bayt'.
        QStringList yazilar{model->data(dosyaSirasi.siblingAtColumn(1)).toString(),
                            model->data(dosyaSirasi.siblingAtColumn(2)).toString(),
                            model->data(klasorSirasi.siblingAtColumn(2)).toString()};
        for (int c = 0; c < 4; ++c) yazilar << model->headerData(c, Qt::Horizontal).toString();
        QCoreApplication::removeTranslator(ceviri);
        delete ceviri;
        // The entry's kind of a file is the desktop's description of its type, in the
        // desktop's language; not checked.
        yazilar.removeAt(1);
        // With the file's kind removed, the list holds the file's size, the folder's kind and the
        // four column headers.
        QCOMPARE(yazilar, QStringList({"10 bayt", "Klasör", "Ad", "Boyut", "Tür", "Değiştirilme Tarihi"}));
        // The dialog must have started in BelgelerKlasoru, compared as absolute paths.
        QCOMPARE(baslangic, QDir(BelgelerKlasoru()).absolutePath());
    }

    // The standard buttons and dialogs of Qt speak Turkish.
    void qtMetinleriTurkce()
    {
        QTranslator* ceviri = QtCevirileriniYukle(*qApp);
        QVERIFY2(ceviri, "Qt's Turkish translations are not installed (qt6-translations-l10n)");
        // The buttons and the dialog are created and read while the translator is installed; it is
        // removed before any comparison.
        QDialogButtonBox dugmeler(QDialogButtonBox::Ok | QDialogButtonBox::Save | QDialogButtonBox::Cancel |
                                  QDialogButtonBox::Yes | QDialogButtonBox::No);
        const QStringList yazilar{dugmeler.button(QDialogButtonBox::Ok)->text(),
                                  dugmeler.button(QDialogButtonBox::Save)->text(),
                                  dugmeler.button(QDialogButtonBox::Cancel)->text(),
                                  dugmeler.button(QDialogButtonBox::Yes)->text(),
                                  dugmeler.button(QDialogButtonBox::No)->text()};
        QFileDialog dosya;
        // The widget dialog is forced so its fileNameLabel child exists to be found by object
        // name. If the label is not found, the text stays empty and the comparison fails.
        dosya.setOption(QFileDialog::DontUseNativeDialog);
        dosya.setAcceptMode(QFileDialog::AcceptSave);
        auto* dosyaAdi = dosya.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        const QString dosyaAdiYazisi = dosyaAdi ? dosyaAdi->text() : QString();
        QCoreApplication::removeTranslator(ceviri);
        delete ceviri;

        // The expected texts keep the '&' that marks the keyboard shortcut letter.
        QCOMPARE(yazilar, QStringList({"Tamam", "Kaydet", "İptal", "&Evet", "&Hayır"}));
        QCOMPARE(dosyaAdiYazisi, QString("Dosya a&dı:"));
    }

    void bilgisayarId_data()
    {
        // Columns: the fixture tree, then the disk serial, adapter address and computer ID
        // expected from it.
        QTest::addColumn<Agac>("agac");
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QString>("adaptor");
        QTest::addColumn<QString>("kimlik");

        // The serial is trimmed and uppercased for the disk value; the ID also drops the inner
        // spaces, giving S4EWNX0R123456.
        QTest::newRow("nvme seri numarası, boşluklu ve küçük harf")
            << Agac{{"sys/block/nvme0n1/device/serial", "  s4ew nx0r 123456  \n"}} << "S4EW NX0R 123456" << ""
            << "S4EWNX0R123456";
        // sda has no serial file, so its dev number 8:0 leads to run/udev/data/b8:0, and the
        // ID_SERIAL_SHORT value is taken rather than ID_SERIAL.
        QTest::newRow("udev veritabanındaki seri")
            << Agac{{"sys/block/sda/device/", ""},
                    {"sys/block/sda/dev", "8:0\n"},
                    {"run/udev/data/b8:0", "S:disk/by-id/x\nE:ID_SERIAL=WDC_x\nE:ID_SERIAL_SHORT=WD-WCC4N1234567\n"}}
            << "WD-WCC4N1234567" << "" << "WD-WCC4N1234567";
        // The serial file sits directly under the block device; it is lowercase in the file and
        // uppercase in the result.
        QTest::newRow("virtio seri dosyası") << Agac{{"sys/block/vda/device/", ""}, {"sys/block/vda/serial", "qm00001\n"}}
                                             << "QM00001" << "" << "QM00001";
        // The expected serial is the text after the four leading bytes of the page file.
        QTest::newRow("SCSI VPD sayfası 0x80")
            << Agac{{"sys/block/sda/device/vpd_pg80", QByteArray("\x00\x80\x00\x08", 4) + "ZA1B2C3D"}} << "ZA1B2C3D"
            << "" << "ZA1B2C3D";
        // loop0 and the removable sda are passed over; sdb, marked not removable, gives the
        // serial.
        QTest::newRow("sanal ve çıkarılabilir diskler atlanır")
            << Agac{{"sys/block/loop0/device/serial", "LOOP"},
                    {"sys/block/sda/device/serial", "USBSTICK"},
                    {"sys/block/sda/removable", "1\n"},
                    {"sys/block/sdb/device/serial", "DISK2"},
                    {"sys/block/sdb/removable", "0\n"}}
            << "DISK2" << "" << "DISK2";
        // eth0's all-zero address is passed over and eth1 is used, with its colons turned into
        // dashes and its letters uppercased.
        QTest::newRow("ilk adaptör sıfır, sonraki kullanılır")
            << Agac{{"sys/class/net/eth0/address", "00:00:00:00:00:00\n"},
                    {"sys/class/net/eth0/device/", ""},
                    {"sys/class/net/eth1/address", "3c:97:0e:aa:0b:1f\n"},
                    {"sys/class/net/eth1/device/", ""},
                    {"sys/class/net/lo/address", "00:00:00:00:00:00\n"}}
            << "" << "3C-97-0E-AA-0B-1F" << "3C-97-0E-AA-0B-1F";
        // bridge0 has no device folder and enp3s0 has one; only enp3s0's address is expected.
        QTest::newRow("fiziksel adaptör sanaldan önce")
            << Agac{{"sys/class/net/bridge0/address", "02:42:ac:11:00:01\n"},
                    {"sys/class/net/enp3s0/address", "f0:de:f1:12:34:56\n"},
                    {"sys/class/net/enp3s0/device/", ""}}
            << "" << "F0-DE-F1-12-34-56" << "F0-DE-F1-12-34-56";
        // sda has a device folder but no readable serial. The disk value stays empty even though
        // sdb has a serial, and the ID comes from eth0's address.
        QTest::newRow("seri okunamayan ilk disk adaptöre düşer")
            << Agac{{"sys/block/sda/device/", ""},
                    {"sys/block/sdb/device/serial", "IKINCI"},
                    {"sys/class/net/eth0/address", "52:54:00:12:34:56\n"}}
            << "" << "52-54-00-12-34-56" << "52-54-00-12-34-56";
        // An empty line, four octets, twenty octets and non-hex text are each rejected, so no
        // adapter and no ID result.
        QTest::newRow("adres olmayan satırlar ve tünel adresleri")
            << Agac{{"sys/class/net/tun0/address", "\n"},
                    {"sys/class/net/sit0/address", "00:00:00:00\n"},
                    {"sys/class/net/ib0/address", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:1b:2c\n"},
                    {"sys/class/net/wlan0/address", "zz:zz:zz:zz:zz:zz\n"}}
            << "" << "" << "";
        QTest::newRow("hiçbir şey okunamıyor") << Agac{{"sys/block/", ""}, {"sys/class/net/lo/address", "00:00:00:00:00:00\n"}}
                                               << "" << "" << "";
        // An empty root: nothing exists under it, and every value is empty.
        QTest::newRow("boş kök") << Agac{} << "" << "" << "";
    }

    void bilgisayarId()
    {
        QFETCH(Agac, agac);
        QFETCH(QString, disk);
        QFETCH(QString, adaptor);
        QFETCH(QString, kimlik);
        QTemporaryDir kok;
        QVERIFY(kok.isValid());
        // Each row gets its own temporary root, so rows never see each other's files.
        agacKur(kok.path(), agac);
        QCOMPARE(DiskSeriNoAl(kok.path()), disk);
        QCOMPARE(MacAdresiAl(kok.path()), adaptor);
        QCOMPARE(BilgisayarIdAl(kok.path()), kimlik);
    }

    void bilgisayarIdBuMakinedeIkiAcilistaAyni()
    {
        const QString buradaki = BilgisayarIdAl();
        QStringList gorulen;
        for (int i = 0; i < 2; ++i) {
            QProcess surec;
            // Starts this test program again with --bilgisayar-id, which main answers by printing
            // the ID and exiting with 0. Two runs must print the same value as this process.
            surec.start(QCoreApplication::applicationFilePath(), {"--bilgisayar-id"});
            QVERIFY(surec.waitForFinished(30000));
            QCOMPARE(surec.exitCode(), 0);
            gorulen << QString::fromUtf8(surec.readAllStandardOutput()).trimmed();
        }
        QCOMPARE(gorulen.at(0), gorulen.at(1));
        QCOMPARE(gorulen.at(0), buradaki);
        // The live ID has no spaces and is already uppercase, like the fixture results.
        QVERIFY(!buradaki.contains(QLatin1Char(' ')));
        QCOMPARE(buradaki, buradaki.toUpper());
    }

    void kisaBilgisayarAdi_data()
    {
        QTest::addColumn<QString>("makine");
        QTest::addColumn<QString>("ad");
        QTest::newRow("kısa") << "bayi-pc" << "bayi-pc";
        // Everything from the first dot on is dropped.
        QTest::newRow("alan adı atılır") << "muhasebe.durnak.local" << "muhasebe";
        // The first 15 characters are kept: 'depo-bilgisayari-ust-kat' becomes 'depo-bilgisayar'.
        QTest::newRow("15 karaktere kısaltılır") << "depo-bilgisayari-ust-kat" << "depo-bilgisayar";
        QTest::newRow("boş") << "" << "";
    }

    void kisaBilgisayarAdi()
    {
        QFETCH(QString, makine);
        QFETCH(QString, ad);
        QCOMPARE(KisaBilgisayarAdi(makine), ad);
    }

    void kimlikIslemleriBosDonmez()
    {
        QVERIFY(!BilgisayarAdiAl().isEmpty());
        // Reads the real machine; the host name must respect the same 15-character limit.
        QVERIFY(BilgisayarAdiAl().size() <= 15);
        QVERIFY(!KullaniciAdiAl().isEmpty());
        QVERIFY(!YerelIpAl().isEmpty());
        // The local IP must parse as an IPv4 address.
        QVERIFY(QHostAddress(YerelIpAl()).protocol() == QAbstractSocket::IPv4Protocol);
    }

    void veriKlasoruIlkKullanimdaOlusur()
    {
        // Test mode points the standard locations at a separate test area. The folder is removed
        // first so that VeriKlasoru must create it, and the base is made in case it does not exist
        // yet.
        QStandardPaths::setTestModeEnabled(true);
        const QString taban = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QDir(taban + "/durnakotomotiv").removeRecursively();
        QDir().mkpath(taban);

        const QString klasor = VeriKlasoru();
        QCOMPARE(klasor, QDir::cleanPath(taban + "/durnakotomotiv"));
        QVERIFY(!klasor.endsWith(QLatin1Char('/')));
        QVERIFY(QFileInfo(klasor).isDir());
        // Reused afterwards, with what it holds.
        QFile ayar(klasor + "/ayar.ini");
        QVERIFY(ayar.open(QIODevice::WriteOnly));
        ayar.close();
        // A second call returns the same folder and leaves the file in it.
        QCOMPARE(VeriKlasoru(), klasor);
        QVERIFY(QFile::exists(klasor + "/ayar.ini"));
        // Cleans up and switches test mode off, so later tests use the normal locations.
        QDir(klasor).removeRecursively();
        QStandardPaths::setTestModeEnabled(false);
    }

    void baglantiMesajiAnaThreaddeGosterilirIsciBekler()
    {
        // Wires connection errors to the message display. The wait hook is replaced with one that
        // returns at once, and the previous hook is restored after the worker ends.
        BaglantiMesajlariniBagla();
        auto oncekiBekleme = BeklemeKancasiAyarla([](std::chrono::milliseconds) {});
        // A port that was free a moment ago: the server listens on any free local port and closes
        // at the end of the block, so nothing answers there.
        quint16 bosPort = 0;
        {
            QTcpServer gecici;
            QVERIFY(gecici.listen(QHostAddress::LocalHost));
            bosPort = gecici.serverPort();
        }

        GorulenMesaj mesaj;
        // Atomic because the worker writes it while the answer handler reads it on the main
        // thread.
        std::atomic<bool> dondu{false};
        bool acikkenBekliyordu = false;
        durnak::testler::mesajiCevapla(mesaj, [&](QMessageBox& kutu) {
            // True only if the worker had not yet returned from BaglantiAc while the box was open,
            // which shows the worker waits for the user.
            acikkenBekliyordu = !dondu;
            durnak::testler::dugmeyeBas(kutu, "Tamam");
        });
        bool acildi = true;
        bool bitti = false;
        // The lambda runs off the main thread; the Await callback sets bitti once it has finished.
        ArkaPlanda([&] {
            TBaglanti baglanti;
            baglanti.Params().SetValues("HostName", "127.0.0.1");
            baglanti.Params().SetValues("Port", QString::number(bosPort));
            acildi = BaglantiAc(baglanti, 1);
            dondu = true;
        })->Await([&] { bitti = true; });
        // Waits up to 60 s with the event loop running, so the box raised for the worker can be
        // shown and answered.
        QTRY_VERIFY_WITH_TIMEOUT(bitti, 60000);
        // The hooks are put back before the checks, so a failing check leaves neither behind.
        BeklemeKancasiAyarla(oncekiBekleme);
        MesajKancasiAyarla({});

        QVERIFY(!acildi);
        QVERIFY(mesaj.goruldu);
        QVERIFY(acikkenBekliyordu);
        QCOMPARE(mesaj.baslik, QString("Hata"));
        QCOMPARE(mesaj.metin, QString("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
        QCOMPARE(mesaj.dugmeler, QStringList{"Tamam"});
    }

    // A new Tiptut has no current IP until one is set.
    void tiptutBaslangictaBos()
    {
        Tiptut yeni;
        QCOMPARE(yeni.gecerliip(), QString());
        yeni.setGecerliip("127.0.0.1");
        QCOMPARE(yeni.gecerliip(), QString("127.0.0.1"));
    }
};

// Returns a new test object on each call; main lists this function among the tests it runs.
QObject* mesajlarTesti()
{
    return new UtilsTesti;
}

#include "mesajlar_test.moc"
