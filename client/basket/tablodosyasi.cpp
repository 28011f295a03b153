#include "basket/tablodosyasi.hpp"

#include <cstdint>
#include <map>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zlib.h>

namespace durnak::client {
namespace {

constexpr qsizetype kEnBuyukDosya = 32 * 1024 * 1024;
constexpr std::uint32_t kEnBuyukParca = 64 * 1024 * 1024;

[[noreturn]] void bozuk()
{
    throw TabloDosyasiHatasi("Excel dosyası okunamadı.");
}

std::uint32_t oku16(const QByteArray& b, qsizetype i)
{
    if (i < 0 || i + 2 > b.size()) bozuk();
    return static_cast<std::uint8_t>(b[i]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[i + 1])) << 8;
}

std::uint32_t oku32(const QByteArray& b, qsizetype i)
{
    return oku16(b, i) | oku16(b, i + 2) << 16;
}

// The parts of a zip archive by name, through its central directory.
class ZipArsivi {
public:
    explicit ZipArsivi(const QByteArray& veri) : veri_(veri)
    {
        // End of central directory: the last signature within the comment's reach.
        qsizetype son = -1;
        for (qsizetype i = veri.size() - 22; i >= 0 && i >= veri.size() - 22 - 65535; --i) {
            if (oku32(veri, i) == 0x06054b50) {
                son = i;
                break;
            }
        }
        if (son < 0) bozuk();
        const std::uint32_t adet = oku16(veri, son + 10);
        qsizetype i = oku32(veri, son + 16);
        for (std::uint32_t n = 0; n < adet; ++n) {
            if (oku32(veri, i) != 0x02014b50) bozuk();
            Parca p;
            p.yontem = oku16(veri, i + 10);
            p.sikisik = oku32(veri, i + 20);
            p.acik = oku32(veri, i + 24);
            const std::uint32_t adUzunlugu = oku16(veri, i + 28);
            const std::uint32_t ekUzunlugu = oku16(veri, i + 30), notUzunlugu = oku16(veri, i + 32);
            p.yerel = oku32(veri, i + 42);
            if (i + 46 + adUzunlugu > veri.size()) bozuk();
            parcalar_[QString::fromUtf8(veri.mid(i + 46, adUzunlugu))] = p;
            i += 46 + adUzunlugu + ekUzunlugu + notUzunlugu;
        }
    }

    bool var(const QString& ad) const { return parcalar_.count(ad) > 0; }

    QByteArray ac(const QString& ad) const
    {
        const auto it = parcalar_.find(ad);
        if (it == parcalar_.end()) bozuk();
        const Parca& p = it->second;
        const qsizetype basi = p.yerel + 30 + oku16(veri_, p.yerel + 26) + oku16(veri_, p.yerel + 28);
        if (oku32(veri_, p.yerel) != 0x04034b50 || basi + p.sikisik > veri_.size() || p.acik > kEnBuyukParca) bozuk();
        const QByteArray sikisik = veri_.mid(basi, p.sikisik);
        if (p.yontem == 0) return sikisik;
        if (p.yontem != 8) bozuk();
        QByteArray acik(static_cast<qsizetype>(p.acik), Qt::Uninitialized);
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) bozuk();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sikisik.data()));
        z.avail_in = static_cast<uInt>(sikisik.size());
        z.next_out = reinterpret_cast<Bytef*>(acik.data());
        z.avail_out = static_cast<uInt>(acik.size());
        const int sonuc = inflate(&z, Z_FINISH);
        const auto yazilan = static_cast<qsizetype>(z.total_out);
        inflateEnd(&z);
        if (sonuc != Z_STREAM_END || yazilan != acik.size()) bozuk();
        return acik;
    }

private:
    struct Parca {
        std::uint32_t yontem = 0, sikisik = 0, acik = 0, yerel = 0;
    };
    const QByteArray& veri_;
    std::map<QString, Parca> parcalar_;
};

// "B12" -> 1 (column from 0).
int sutunNo(const QString& hucre)
{
    int n = 0;
    for (const QChar c : hucre) {
        if (c < u'A' || c > u'Z') break;
        n = n * 26 + (c.unicode() - u'A' + 1);
    }
    return n - 1;
}

QStringList paylasilanMetinler(const QByteArray& xml)
{
    QStringList metinler;
    QXmlStreamReader r(xml);
    QString simdiki;
    bool icinde = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"si") {
            icinde = true;
            simdiki.clear();
        } else if (r.isStartElement() && r.name() == u"t" && icinde) {
            simdiki += r.readElementText();
        } else if (r.isEndElement() && r.name() == u"si") {
            metinler << simdiki;
            icinde = false;
        }
    }
    if (r.hasError()) bozuk();
    return metinler;
}

// The first sheet's part: workbook order through its relations, else sheet1.xml.
QString ilkSayfa(const ZipArsivi& zip)
{
    if (zip.var(QStringLiteral("xl/workbook.xml")) && zip.var(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        QString rid;
        QXmlStreamReader w(zip.ac(QStringLiteral("xl/workbook.xml")));
        while (!w.atEnd() && rid.isEmpty()) {
            w.readNext();
            if (w.isStartElement() && w.name() == u"sheet")
                for (const auto& a : w.attributes())
                    if (a.name() == u"id") rid = a.value().toString();
        }
        QXmlStreamReader rels(zip.ac(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!rels.atEnd() && !rid.isEmpty()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == u"Relationship" &&
                rels.attributes().value(QStringLiteral("Id")) == rid) {
                QString hedef = rels.attributes().value(QStringLiteral("Target")).toString();
                if (hedef.startsWith(u'/')) hedef = hedef.mid(1);
                else hedef = QStringLiteral("xl/") + hedef;
                if (zip.var(hedef)) return hedef;
            }
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

} // namespace

std::vector<QStringList> XlsxOku(const QByteArray& icerik)
{
    const ZipArsivi zip(icerik);
    const QStringList paylasilan = zip.var(QStringLiteral("xl/sharedStrings.xml"))
                                       ? paylasilanMetinler(zip.ac(QStringLiteral("xl/sharedStrings.xml")))
                                       : QStringList();
    std::vector<QStringList> satirlar;
    QXmlStreamReader r(zip.ac(ilkSayfa(zip)));
    QStringList satir;
    QString tur, deger;
    int sutun = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"row") {
            satir.clear();
        } else if (r.isStartElement() && r.name() == u"c") {
            tur = r.attributes().value(QStringLiteral("t")).toString();
            const int n = sutunNo(r.attributes().value(QStringLiteral("r")).toString());
            sutun = n >= 0 ? n : static_cast<int>(satir.size());
            deger.clear();
        } else if (r.isStartElement() && (r.name() == u"v" || r.name() == u"t")) {
            deger += r.readElementText();
        } else if (r.isEndElement() && r.name() == u"c") {
            if (tur == u"s") {
                bool tamam = false;
                const int i = deger.toInt(&tamam);
                deger = tamam ? paylasilan.value(i) : QString();
            }
            while (satir.size() < sutun) satir << QString();
            if (sutun < 16384) satir << deger;
        } else if (r.isEndElement() && r.name() == u"row") {
            satirlar.push_back(satir);
        }
    }
    if (r.hasError()) bozuk();
    return satirlar;
}

std::vector<QStringList> CsvOku(const QByteArray& icerik)
{
    // UTF-8 (with or without its mark); files that are not are the Windows Turkish page.
    QString metin;
    QStringDecoder utf8(QStringDecoder::Utf8);
    metin = utf8.decode(icerik);
    if (utf8.hasError()) {
        QStringDecoder turkce("windows-1254");
        metin = turkce.isValid() ? turkce.decode(icerik) : QString::fromLatin1(icerik);
    }
    if (metin.startsWith(QChar(0xFEFF))) metin.remove(0, 1);
    const QString ilk = metin.section(u'\n', 0, 0);
    const QChar ayirici = ilk.contains(u'\t') ? QChar(u'\t') : ilk.contains(u';') ? QChar(u';') : QChar(u',');

    std::vector<QStringList> satirlar;
    QStringList satir;
    QString hucre;
    bool tirnak = false;
    for (qsizetype i = 0; i < metin.size(); ++i) {
        const QChar c = metin[i];
        if (tirnak) {
            if (c == u'"' && i + 1 < metin.size() && metin[i + 1] == u'"') {
                hucre += c;
                ++i;
            } else if (c == u'"') {
                tirnak = false;
            } else {
                hucre += c;
            }
        } else if (c == u'"') {
            tirnak = true;
        } else if (c == ayirici) {
            satir << hucre;
            hucre.clear();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < metin.size() && metin[i + 1] == u'\n') ++i;
            satir << hucre;
            satirlar.push_back(satir);
            satir.clear();
            hucre.clear();
        } else {
            hucre += c;
        }
    }
    if (!hucre.isEmpty() || !satir.isEmpty()) {
        satir << hucre;
        satirlar.push_back(satir);
    }
    return satirlar;
}

std::vector<QStringList> TabloDosyasiOku(const QString& yol)
{
    QFile dosya(yol);
    if (!dosya.open(QIODevice::ReadOnly)) throw TabloDosyasiHatasi("Dosya açılamadı: " + yol.toStdString());
    if (dosya.size() > kEnBuyukDosya) throw TabloDosyasiHatasi("Dosya çok büyük.");
    const QByteArray icerik = dosya.readAll();
    const QString uzanti = QFileInfo(yol).suffix().toLower();
    if (uzanti == u"xlsx") return XlsxOku(icerik);
    if (uzanti == u"csv" || uzanti == u"txt") return CsvOku(icerik);
    throw TabloDosyasiHatasi("Yalnız .xlsx ve .csv dosyaları okunabilir.");
}

} // namespace durnak::client
