// The Excel export to a path with Turkish letters in the folder and the file name: the file is
// written under exactly that name (Windows takes it through the wide-character API).

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "durnak/grid/durnakgrid.hpp"
#include "durnak/grid/excel.hpp"
#include "fixtures.hpp"

using namespace durnak;
using namespace durnak::grid;

class ExcelPathTest : public QObject {
    Q_OBJECT

private slots:
    void turkishLettersInFolderAndName()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("Gökşü Çağ klasörü"));
        QVERIFY(QDir().mkpath(folder));
        auto dataSet = test::basket();
        DurnakGrid grid;
        grid.setColumns(test::basketColumns());
        grid.setDataSet(dataSet.get());

        const QString path = folder + QStringLiteral("/İşlık sepeti ĞÜ.xlsx");
        ExcelKaydet(grid, path);

        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("İşlık sepeti ĞÜ.xlsx")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(4) == QByteArray("PK\x03\x04", 4));  // a whole workbook is a zip
    }
};

QObject* excelPathTests()
{
    return new ExcelPathTest;
}

#include "excel_path_test.moc"
