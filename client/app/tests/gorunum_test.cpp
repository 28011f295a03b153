/*
 * Checks the program's look. KontrastOrani is compared against known colour pairs, and every
 * text/background pair from YaziZeminCiftleri must reach 4.5:1. After FiordFlatUygula, a spin box
 * must still draw visible arrows. That last test changes the application's style, palette and
 * font, so it saves them first and sets them back at its end.
 */
#include <QApplication>
#include <QSet>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSpinBox>
#include <QTest>

#include "app/gorunum.hpp"
#include "testler.hpp"

using namespace durnak::client;

class GorunumTesti : public QObject {
    Q_OBJECT

private slots:
    // The expected ratios match (L1 + 0.05) / (L2 + 0.05) of the two relative luminances: black on
    // white gives 1.05 / 0.05 = 21, and a colour against itself gives 1. With white passed first
    // the expected value is still above 1, so the argument order must not matter.
    void kontrastOrani_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("oran");
        QTest::newRow("siyah-beyaz") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("aynı renk") << QColor(0x35, 0x45, 0x5e) << QColor(0x35, 0x45, 0x5e) << 1.0;
        QTest::newRow("sıra önemsiz") << QColor(Qt::white) << QColor(0x77, 0x77, 0x77) << 4.48;
        // The pairs users could not read before.
        QTest::newRow("eski kargo listesi") << QColor(0x1b, 0x24, 0x33) << QColor(0x35, 0x45, 0x5e) << 1.61;
        QTest::newRow("eski eksi kredi") << QColor(0xc0, 0x00, 0x00) << QColor(0x35, 0x45, 0x5e) << 1.50;
    }
    void kontrastOrani()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, oran);
        // A difference below 0.01 is accepted, and the computed ratio is printed on failure.
        QVERIFY2(std::abs(KontrastOrani(a, b) - oran) < 0.01, qPrintable(QString::number(KontrastOrani(a, b))));
    }

    // Every text of the look can be read: 4.5:1 against each background it is shown on.
    void herYaziOkunur()
    {
        // Guards against the pair list shrinking to nothing, which would let the loop pass without
        // checking anything.
        QVERIFY(YaziZeminCiftleri().size() >= 15);
        QStringList okunmaz;
        for (const auto& c : YaziZeminCiftleri()) {
            const double oran = KontrastOrani(c.yazi, c.zemin);
            if (oran < 4.5)
                okunmaz << QStringLiteral("%1: %2 / %3 = %4").arg(QString::fromUtf8(c.ad), c.yazi.name(), c.zemin.name())
                               .arg(oran, 0, 'f', 2);
        }
        QVERIFY2(okunmaz.isEmpty(), qPrintable(okunmaz.join(QStringLiteral("; "))));
    }

    // The quantity box shows its up and down arrows under the program's look.
    void sayiKutusununOklariGorunur()
    {
        // Saved because FiordFlatUygula changes the whole application, and later test objects run
        // in the same process.
        const QString eskiStil = qApp->styleSheet();
        const QPalette eskiRenkler = qApp->palette();
        const QFont eskiYazi = qApp->font();
        const QString eskiGorunum = qApp->style()->name();
        FiordFlatUygula(*qApp);

        QSpinBox kutu;
        kutu.setRange(1, 10000);
        kutu.resize(160, 40);
        kutu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&kutu));
        const QImage resim = kutu.grab().toImage();
        QStyleOptionSpinBox secenek;
        secenek.initFrom(&kutu);
        // All sub-controls and both step directions are enabled, so subControlRect reports the up
        // and down buttons.
        secenek.subControls = QStyle::SC_All;
        secenek.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        for (const auto parca : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
            // Shrunk by 2 px on each side so the button's edge is not counted as arrow pixels.
            const QRect alan =
                kutu.style()->subControlRect(QStyle::CC_SpinBox, &secenek, parca, &kutu).adjusted(2, 2, -2, -2);
            QVERIFY(!alan.isEmpty());
            // An arrow is dark on the light button: the area holds more than a flat fill.
            int koyu = 0;
            for (int y = alan.top(); y <= alan.bottom(); ++y)
                for (int x = alan.left(); x <= alan.right(); ++x)
                    if (qGray(resim.pixel(x, y)) < 110) ++koyu;
            QVERIFY2(koyu >= 3, qPrintable(QString::number(koyu)));
        }

        qApp->setStyleSheet(eskiStil);
        qApp->setStyle(QStyleFactory::create(eskiGorunum));
        qApp->setPalette(eskiRenkler);
        qApp->setFont(eskiYazi);
    }
};

QObject* gorunumTesti()
{
    return new GorunumTesti;
}

#include "gorunum_test.moc"
