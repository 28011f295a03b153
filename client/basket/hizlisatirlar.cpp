#include "basket/hizlisatirlar.hpp"

#include <cmath>

#include <QLocale>
#include <QRegularExpression>

namespace durnak::client {
namespace {

bool sayiMi(const QString& metin)
{
    static const QRegularExpression sayi(QStringLiteral(R"(^[+-]?[0-9][0-9.,]*$)"));
    return sayi.match(metin).hasMatch();
}

HizliSatir satirYap(const QString& kod, const QString& miktarMetni)
{
    HizliSatir s;
    s.kod = kod.trimmed();
    s.miktarMetni = miktarMetni.trimmed();
    MiktarCoz(s.miktarMetni, s.miktar, s.hata);
    return s;
}

// A first line whose quantity is a word names the columns.
void basligiAt(std::vector<HizliSatir>& satirlar)
{
    if (!satirlar.empty() && !satirlar.front().miktarMetni.isEmpty() && !sayiMi(satirlar.front().miktarMetni))
        satirlar.erase(satirlar.begin());
}

HizliSatir satirAyir(const QString& satir)
{
    for (const QChar ayirici : {QChar(u'\t'), QChar(u';')}) {
        const int i = satir.indexOf(ayirici);
        if (i < 0) continue;
        // Further cells (a price, a name) after the quantity are not ours.
        return satirYap(satir.left(i), satir.mid(i + 1).section(ayirici, 0, 0));
    }
    const QString temiz = satir.simplified();
    const int bosluk = temiz.lastIndexOf(u' ');
    if (bosluk > 0 && sayiMi(temiz.mid(bosluk + 1))) return satirYap(temiz.left(bosluk), temiz.mid(bosluk + 1));
    // "KOD,2" and "KOD,2,5": the first comma; a code has none.
    const int virgul = temiz.indexOf(u',');
    if (virgul > 0) return satirYap(temiz.left(virgul), temiz.mid(virgul + 1));
    return satirYap(temiz, QString());
}

} // namespace

bool MiktarCoz(const QString& metin, int& miktar, QString& hata)
{
    const QString m = metin.trimmed();
    if (m.isEmpty()) {
        miktar = 1;
        hata.clear();
        return true;
    }
    bool tamam = false;
    double deger = QLocale(QLocale::Turkish, QLocale::Turkey).toDouble(m, &tamam);
    if (!tamam) deger = QLocale::c().toDouble(m, &tamam);
    if (!tamam || !std::isfinite(deger) || deger != std::floor(deger) || deger < kEnAzAdet || deger > kEnCokAdet) {
        hata = QString::fromUtf8(kMiktarSiniri);
        return false;
    }
    miktar = static_cast<int>(deger);
    hata.clear();
    return true;
}

std::vector<HizliSatir> SatirlariAyristir(const QString& metin)
{
    std::vector<HizliSatir> satirlar;
    for (const QString& satir : metin.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        if (satir.trimmed().isEmpty()) continue;
        HizliSatir s = satirAyir(satir);
        if (!s.kod.isEmpty()) satirlar.push_back(std::move(s));
    }
    basligiAt(satirlar);
    return satirlar;
}

std::vector<HizliSatir> HucrelerdenSatirlar(const std::vector<QStringList>& hucreler)
{
    std::vector<HizliSatir> satirlar;
    for (const QStringList& satir : hucreler) {
        QStringList dolu;
        for (const QString& h : satir)
            if (!h.trimmed().isEmpty()) dolu << h;
        if (dolu.isEmpty()) continue;
        satirlar.push_back(satirYap(dolu.value(0), dolu.value(1)));
    }
    basligiAt(satirlar);
    return satirlar;
}

} // namespace durnak::client
