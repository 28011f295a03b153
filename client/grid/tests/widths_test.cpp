#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

#include "durnak/grid/durnakgrid.hpp"
#include "durnak/grid/widths.hpp"
#include "fixtures.hpp"

using namespace durnak::grid;

Q_DECLARE_METATYPE(std::vector<int>)

class WidthTest : public QObject {
    Q_OBJECT

private slots:
    void rule_data()
    {
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<std::vector<int>>("weights");
        QTest::addColumn<std::vector<int>>("widths");

        // Stock grid at start: Durum 1, Kod 2, Kod2 2, Açıklama 3, Resim 1, Marka 2, Yeni 1, Kampanyalı 1.
        QTest::newRow("stock grid, 1366 wide") << 1366 << std::vector{1, 2, 2, 3, 1, 2, 1, 1}
                                               << std::vector{102, 204, 204, 306, 102, 204, 102, 102};
        QTest::newRow("unit truncated before multiplying") << 130 << std::vector{1, 2} << std::vector{33, 66};
        QTest::newRow("weight 0 gets width 0") << 130 << std::vector{0, 1} << std::vector{0, 100};
        QTest::newRow("exactly the allowance") << 30 << std::vector{1, 1} << std::vector{0, 0};
        QTest::newRow("narrower than the allowance") << 12 << std::vector{1} << std::vector{0};
        QTest::newRow("all weights 0: no division by zero") << 500 << std::vector{0, 0} << std::vector{0, 0};
        QTest::newRow("negative weight counts as 0") << 130 << std::vector{-1, 2} << std::vector{0, 100};
        QTest::newRow("sum larger than the room") << 60 << std::vector{20, 20} << std::vector{0, 0};
        QTest::newRow("no columns") << 800 << std::vector<int>{} << std::vector<int>{};
    }
    void rule()
    {
        QFETCH(int, gridWidth);
        QFETCH(std::vector<int>, weights);
        QFETCH(std::vector<int>, widths);
        QCOMPARE(KolonGenislikleri(gridWidth, weights), widths);
    }

    // Least widths for numbers and codes: a column below its content gets the content's width,
    // the others share what is left by weight; no least width changes nothing.
    void ruleWithLeastWidths_data()
    {
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<std::vector<int>>("weights");
        QTest::addColumn<std::vector<int>>("least");
        QTest::addColumn<std::vector<int>>("widths");

        QTest::newRow("all fit: the plain rule") << 1366 << std::vector{1, 2, 3} << std::vector{50, 0, 100}
                                                << std::vector{222, 444, 666};
        QTest::newRow("amount pinned, the rest shared") << 530 << std::vector{4, 1} << std::vector{0, 130}
                                                        << std::vector{368, 130};
        QTest::newRow("two rounds: pinning one starves another") << 330 << std::vector{1, 1, 1}
                                                                 << std::vector{0, 150, 80} << std::vector{70, 150, 80};
        QTest::newRow("more than the grid: scrolls") << 200 << std::vector{1, 1, 1} << std::vector{120, 120, 0}
                                                     << std::vector{120, 120, 0};
        QTest::newRow("no least widths") << 130 << std::vector{1, 2} << std::vector<int>{} << std::vector{33, 66};
    }
    void ruleWithLeastWidths()
    {
        QFETCH(int, gridWidth);
        QFETCH(std::vector<int>, weights);
        QFETCH(std::vector<int>, least);
        QFETCH(std::vector<int>, widths);
        QCOMPARE(KolonGenislikleri(gridWidth, weights, least), widths);
    }

    // Which fields are codes or document numbers: the shorthands mark those whole.
    void codeFieldsAreWhole_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("whole");
        for (const char* kod : {"FINISHKOD", "OZELKOD1", "URETICIKODU", "CARIKOD", "KOD", "PKOD", "OEM1", "OEMNO",
                                "BARKOD", "EVRAK", "EVRAKNO", "EvrakNo", "IRSALIYEEVRAKNO", "SIPARISEVRAKNO",
                                "SIPARISNO", "IDNO"})
            QTest::newRow(kod) << QString::fromLatin1(kod) << true;
        for (const char* metin : {"ADI", "STOKADI", "ACIKLAMA", "MARKA", "TUTAR", "CARIADI", "NOTU", ""})
            QTest::newRow(metin) << QString::fromLatin1(metin) << false;
    }
    void codeFieldsAreWhole()
    {
        QFETCH(QString, field);
        QFETCH(bool, whole);
        QCOMPARE(isCodeField(field), whole);
        QCOMPARE(textColumn(QStringLiteral("c"), {}, field, 1).whole, whole);
        QCOMPARE(centredColumn(QStringLiteral("c"), {}, field, 1).whole, whole);
    }

    // Nine-digit amounts in a grid that is too narrow for them: every amount and code is shown
    // whole, the description gives way, and the grid scrolls sideways when even that is not
    // enough.
    void nineDigitAmountsAreNeverCut_data()
    {
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1600") << 1600 << false;
        QTest::newRow("700") << 700 << false;
        QTest::newRow("300") << 300 << true;
    }
    void nineDigitAmountsAreNeverCut()
    {
        QFETCH(int, gridWidth);
        QFETCH(bool, scrolls);
        auto rows = test::makeDataSet({{"EVRAKNO", test::FieldType::WideString, 30},
                                       {"OEM1", test::FieldType::WideString, 40},
                                       {"ACIKLAMA", test::FieldType::WideString, 100},
                                       {"TUTAR", test::FieldType::Float64},
                                       {"BAKIYE", test::FieldType::Float64}},
                                      {{test::s("FTR2024000123456"), test::s("A 000 420 18 20 / 8K0-615-301-AB"),
                                        test::s("Satış faturası"), test::r(123456789.12), test::r(-987654321.5)},
                                       {test::s("TAH-9"), test::s("1K0698151"), test::s("Tahsilat"), test::r(15370.25),
                                        test::r(0)}});
        DurnakGrid grid;
        grid.setColumns({textColumn("EVRAKNO", "Evrak No", "EVRAKNO", 1), textColumn("OEM1", "Oem1", "OEM1", 1),
                         textColumn("ACIKLAMA", "Açıklama", "ACIKLAMA", 6), textColumn("TUTAR", "Tutar", "TUTAR", 1),
                         textColumn("BAKIYE", "Bakiye", "BAKIYE", 1)});
        grid.setDataSet(rows.get());
        grid.setFooterVisible(true);
        grid.setFooterSummaries({{"TUTAR", SummaryKind::Sum, ""}});
        grid.resize(gridWidth, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.KolonGenislikleri();
        QCoreApplication::processEvents();

        const QFontMetrics metrics = grid.fontMetrics();
        for (const char* field : {"EVRAKNO", "OEM1", "TUTAR", "BAKIYE"}) {
            const int column = grid.columnIndex(field);
            QStringList texts{grid.footerText(field)};
            for (int r = 0; r < grid.gridModel()->rowCount(); ++r) texts << grid.gridModel()->displayText(r, column);
            for (const QString& text : texts) {
                QVERIFY2(metrics.horizontalAdvance(text) + 6 <= grid.columnWidth(column),
                         qPrintable(QString("%1: '%2' in %3 px").arg(field, text).arg(grid.columnWidth(column))));
                // What the cell paints: the text as it is, no ellipsis.
                QCOMPARE(metrics.elidedText(text, Qt::ElideRight, grid.columnWidth(column) - 6), text);
            }
        }
        QCOMPARE(grid.gridModel()->displayText(0, grid.columnIndex("TUTAR")), QString("123.456.789,12"));
        QCOMPARE(grid.horizontalScrollBar()->maximum() > 0, scrolls);
    }

    // The rule applied to a grid: visible columns only, in display order, hidden ones untouched.
    void appliedToGrid_data()
    {
        QTest::addColumn<int>("gridWidth");
        QTest::newRow("1153") << 1153;
        QTest::newRow("1152") << 1152;
        QTest::newRow("400") << 400;
        QTest::newRow("narrower than the allowance") << 20;
    }
    void appliedToGrid()
    {
        QFETCH(int, gridWidth);
        DurnakGrid grid;
        grid.setColumns(test::basketColumns());
        auto dataSet = test::basket();
        grid.setDataSet(dataSet.get());
        grid.resize(gridWidth, 300);
        const int hidden = grid.columnIndex("cxMARKA");
        grid.horizontalHeader()->resizeSection(hidden, 77);
        grid.horizontalHeader()->moveSection(grid.horizontalHeader()->visualIndex(grid.columnIndex("cxDURUM")), 0);

        grid.KolonGenislikleri();

        // Visible: SEC 1, VERILISTARIHI 1, STOKADI 3, MIKTAR 1, NETTUTAR 1, DURUM 1 -> sum 8.
        // Numbers and dates keep their text's width when their share is smaller (narrow
        // grids); the other columns share what is left by weight.
        std::vector<int> weights, least;
        for (int column : grid.visibleColumns()) {
            weights.push_back(grid.gridModel()->column(column).weight);
            int widest = 0;
            if (grid.gridModel()->keepsWhole(column) && grid.gridModel()->column(column).kind == CellKind::Text)
                for (int r = 0; r < grid.gridModel()->rowCount(); ++r)
                    widest = std::max(widest, grid.fontMetrics().horizontalAdvance(grid.gridModel()->displayText(r, column)) + 10);
            least.push_back(widest);
        }
        const auto expected = KolonGenislikleri(gridWidth, weights, least);
        if (gridWidth >= 1152) QCOMPARE(expected, KolonGenislikleri(gridWidth, weights));  // wide: the plain rule
        std::size_t i = 0;
        for (int column : grid.visibleColumns())
            QCOMPARE(grid.columnWidth(column), expected[i++]);
        grid.setColumnVisible("cxMARKA", true);  // a hidden column keeps its width
        QCOMPARE(grid.columnWidth(hidden), 77);
        QCOMPARE(grid.visibleColumns().front(), grid.columnIndex("cxDURUM"));
    }

    void proportionalOnResizeOnlyWhileEnabled()
    {
        DurnakGrid grid;
        grid.setColumns(test::basketColumns());
        grid.setProportionalOnResize(true);
        grid.resize(830, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));  // (830 - 30) / 8 = 100
        QCOMPARE(grid.columnWidth(grid.columnIndex("cxSTOKADI")), 300);
        grid.setEnabled(false);  // a running load keeps the widths
        grid.resize(430, 300);
        QCoreApplication::processEvents();
        QCOMPARE(grid.columnWidth(grid.columnIndex("cxSTOKADI")), 300);
    }

    // A grid on a tab never shown yet gets its first size while the tab switch holds the page
    // stack's painting; fitting the widths then must not leave the grid unpainted for good.
    void widthsFittedDuringATabSwitchKeepThePainting_data()
    {
        QTest::addColumn<bool>("proportional");
        QTest::newRow("proportional widths") << true;
        QTest::newRow("best fit") << false;
    }
    void widthsFittedDuringATabSwitchKeepThePainting()
    {
        QFETCH(bool, proportional);
        QTabWidget tabs;
        tabs.addTab(new QWidget, "first");
        auto* grid = new DurnakGrid;
        grid->setColumns(test::basketColumns());
        auto dataSet = test::basket();
        grid->setDataSet(dataSet.get());
        tabs.addTab(grid, "second");
        struct OnResize : QObject {
            DurnakGrid* grid;
            bool proportional;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Resize) proportional ? grid->KolonGenislikleri() : grid->bestFit();
                return false;
            }
        } onResize;
        onResize.grid = grid;
        onResize.proportional = proportional;
        grid->installEventFilter(&onResize);
        tabs.resize(600, 400);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));

        tabs.setCurrentIndex(1);
        QVERIFY(grid->updatesEnabled());
        QVERIFY(grid->viewport()->updatesEnabled());
        grid->removeEventFilter(&onResize);
    }

    void bestFitMeasuresCaptionsAndTexts()
    {
        DurnakGrid grid;
        grid.setColumns(test::basketColumns());
        auto dataSet = test::basket();
        grid.setDataSet(dataSet.get());
        for (int c = 0; c < grid.gridModel()->columnCount(); ++c)
            grid.setColumnWidth(c, 5);
        grid.bestFit();
        const int text = grid.columnIndex("cxSTOKADI");
        QVERIFY(grid.columnWidth(text) >= grid.fontMetrics().horizontalAdvance("ŞANZIMAN YAĞI"));
        const int caption = grid.columnIndex("cxVERILISTARIHI");
        QVERIFY(grid.columnWidth(caption) >= QFontMetrics(grid.gridStyle().header.font).horizontalAdvance("Sipariş Tarihi"));
        grid.setColumnVisible("cxMARKA", true);
        QCOMPARE(grid.columnWidth(grid.columnIndex("cxMARKA")), 5);  // was hidden: untouched
    }
};

QObject* widthTests()
{
    return new WidthTest;
}

#include "widths_test.moc"
