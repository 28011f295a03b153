/*
 * Turns typed server operations into positional calls through the connection's Cagir and hands
 * back either the answer or something built from it. Each method name gets one Komut, made on
 * first use and kept in komutlar_. calistir clears that command's previous answer, checks the
 * parameters against the catalogue spec when one is given, sends them, checks the answer and
 * stores it in the command. The helpers sonuc, tablo, akis and kayit read the stored answer as a
 * scalar, a table, a stream or a record. Streams and records are parked in the command's nesne, so
 * the pointer a caller gets lives until the same method runs again or the proxy is destroyed.
 * Record arguments pass through kayitDegeri, which empties the caller's unique_ptr once the value
 * is built.
 */
#include "server/sunucuvekili.hpp"

#include "durnak/protocol/error.hpp"
#include "durnak/protocol/marshal.hpp"

namespace durnak::client {

namespace protocol = durnak::protocol;
using protocol::Null;
using Deger = protocol::Value;

// One prepared server command. It owns the answer of its last execution, and whatever
// was built from it, until it runs again or the proxy is released.
struct TServerMethods1Client::Komut {
    // Set once in komut() from protocol::commandText and sent as the command text of every
    // execution of this method.
    std::string metin;  // "TServerMethods1.<Method>"
    // The checked answer of the last successful execution: out values at their parameter
    // positions, the result last. It is empty before the first run and after a run that threw.
    // References returned by Call, sonuc and tablo point into it.
    std::vector<Deger> degerler;
    // Declared as shared_ptr<void> so one field can hold a TStream or any record type; resetting
    // it destroys whatever the caller was given a raw pointer to.
    std::shared_ptr<void> nesne;  // the record or stream handed out from the answer
};

namespace {

// Converts through QString::toStdString, so the value carries UTF-8 text; QString::fromStdString
// turns results back the same way.
Deger metin(const QString& s)
{
    return Deger(s.toStdString());
}

// The proxy is the instance owner: the record is released once it is in the request.
template <class T>
Deger kayitDegeri(std::unique_ptr<T>& kayit)
{
    // A null unique_ptr becomes a Null value instead of failing, so a call can send "no record".
    Deger deger = kayit ? protocol::toValue(*kayit) : Deger(Null{});
    // The value is built before the reset. After this the caller's pointer is empty, even if the
    // call later throws.
    kayit.reset();
    return deger;
}

// Placeholder for out positions. The catalogue check rejects a non-null value there, e.g. an int64
// zero in ResimVer5's second slot.
const Deger cikis{Null{}};

} // namespace

TServerMethods1Client::TServerMethods1Client(TBaglanti& baglanti) : baglanti_(baglanti)
{
    // The constructor only checks the connection and never opens it; callers open first
    // (BaglantiAc or the call frames).
    if (!baglanti_.Connected())
        throw EBaglantiHatasi(QStringLiteral("Sunucu bağlantısı açık değil; sunucu nesnesi oluşturulamaz"));
}

TServerMethods1Client::~TServerMethods1Client() = default;

std::vector<std::string> TServerMethods1Client::KomutAdlari() const
{
    std::vector<std::string> adlar;
    // Names come out in the map's sorted key order, not in call order.
    for (const auto& [ad, k] : komutlar_) adlar.push_back(ad);
    return adlar;
}

std::size_t TServerMethods1Client::SahipliSonucSayisi() const
{
    std::size_t n = 0;
    for (const auto& [ad, k] : komutlar_)
        if (!k->degerler.empty() || k->nesne) ++n;
    return n;
}

TServerMethods1Client::Komut& TServerMethods1Client::komut(std::string_view yontem)
{
    // find takes the string_view directly because the map uses the transparent std::less<>.
    auto it = komutlar_.find(yontem);
    if (it == komutlar_.end()) {
        // Entries are created for any name, including unchecked TestCagir names, and are never
        // removed. KomutSayisi therefore counts every distinct name used.
        auto yeni = std::make_unique<Komut>();
        yeni->metin = protocol::commandText(yontem);
        // Komut sits behind unique_ptr, so references returned by komut() stay valid when later
        // inserts rebalance the map.
        it = komutlar_.emplace(std::string(yontem), std::move(yeni)).first;
    }
    return *it->second;
}

std::vector<Deger>& TServerMethods1Client::calistir(Komut& k, const protocol::MethodSpec* tanim,
                                                    std::vector<Deger> parametreler,
                                                    std::string_view yenidenDenemeAnahtari)
{
    // The previous answer dies when the command executes again, also when this call fails.
    k.degerler.clear();
    // Any stream or record pointer handed out from this method's previous answer is invalid from
    // here on.
    k.nesne.reset();
    // The parameter check runs before anything is sent, so a mismatch throws without traffic and
    // leaves the link open. With a null tanim (TestCagir) nothing is checked.
    if (tanim) protocol::checkCallParams(*tanim, parametreler);
    std::vector<Deger> degerler = baglanti_.Cagir(k.metin, parametreler, yenidenDenemeAnahtari);
    // The answer is checked before it is stored. If the check throws, degerler stays empty and
    // SahipliSonucSayisi does not count the command.
    if (tanim) protocol::checkResultValues(*tanim, degerler);
    // Returns a reference into the command, valid until the same method is called again or the
    // proxy is destroyed.
    k.degerler = std::move(degerler);
    return k.degerler;
}

std::vector<Deger>& TServerMethods1Client::Call(std::string_view yontem, std::vector<Deger> parametreler,
                                                std::string_view yenidenDenemeAnahtari)
{
    const protocol::MethodSpec* tanim = protocol::findMethod(yontem);
    // An unknown name throws here, before komut() runs, so no command entry is created for it.
    if (!tanim) throw protocol::ProtocolError("Bilinmeyen sunucu yöntemi: " + std::string(yontem));
    return calistir(komut(yontem), tanim, std::move(parametreler), yenidenDenemeAnahtari);
}

const std::vector<Deger>& TServerMethods1Client::TestCagir(std::string_view yontem, std::vector<Deger> parametreler)
{
    // Unchecked path with the default empty retry key. A server-side rejection comes back as the
    // server's error.
    return calistir(komut(yontem), nullptr, std::move(parametreler));
}

const std::vector<Deger>& TServerMethods1Client::TestEcho(std::vector<Deger> parametreler)
{
    // Just the unchecked "TestEcho" command.
    return TestCagir("TestEcho", std::move(parametreler));
}

const Deger& TServerMethods1Client::sonuc(std::string_view yontem, std::vector<Deger> parametreler)
{
    // The result is the element after the out positions. For StokAraGetir2 ({kod, bilgi, out}),
    // index 2 is the out value and back() is the table.
    return Call(yontem, std::move(parametreler)).back();
}

const protocol::Table& TServerMethods1Client::tablo(std::string_view yontem, std::vector<Deger> parametreler)
{
    const Deger& d = sonuc(yontem, std::move(parametreler));
    // Both a data packet and a plain table yield a Table; the accessor is picked by the value's
    // kind.
    return d.kind() == protocol::Kind::DataPacket ? d.asDataPacket() : d.asTable();
}

TStream* TServerMethods1Client::akis(std::string_view yontem, std::vector<Deger> parametreler, std::size_t boyKonumu,
                                     std::int64_t& boy)
{
    std::vector<Deger>& degerler = Call(yontem, std::move(parametreler));
    // boyKonumu is the position of the size out parameter. ResimVer5 passes 1 (stokno at 0),
    // RaporGetir passes 7 after its seven inputs, and the banner methods pass 0.
    boy = degerler[boyKonumu].asInt64();
    // takeStream moves the bytes out of the answer value into the new TStream.
    auto akis = std::make_shared<TStream>(degerler.back().takeStream().bytes);
    degerler.back() = Null{};  // the stream holds the bytes now; keep one copy only
    // The lookup cannot miss, because Call just created or reused the entry for yontem. Storing
    // the stream in nesne ties its life to the command.
    komutlar_.find(yontem)->second->nesne = akis;
    return akis.get();
}

template <class T>
const T* TServerMethods1Client::kayit(std::string_view yontem, std::vector<Deger> parametreler)
{
    const Deger& d = sonuc(yontem, std::move(parametreler));
    // A null result returns nullptr and leaves nesne empty, which calistir already reset.
    if (d.isNull()) return nullptr;
    // fromValue builds an independent record; the answer value stays in degerler alongside it.
    auto nesne = std::make_shared<T>(protocol::fromValue<T>(d));
    komutlar_.find(yontem)->second->nesne = nesne;
    return nesne.get();
}

// ---------------------------------------------------------------------------------------
// The methods, in the server class's declaration order.

QString TServerMethods1Client::EchoString(const QString& deger)
{
    // The result is the last answer element, read as a string and decoded from UTF-8.
    return QString::fromStdString(sonuc("EchoString", {metin(deger)}).asString());
}

QString TServerMethods1Client::ReverseString(const QString& deger)
{
    return QString::fromStdString(sonuc("ReverseString", {metin(deger)}).asString());
}

const protocol::Table& TServerMethods1Client::SepetVer2(int carino)
{
    // Table wrappers like this one return a reference into the stored answer; callers copy the
    // rows before calling the same method again.
    return tablo("SepetVer2", {carino});
}

const protocol::Table& TServerMethods1Client::OncekiSiparisler(int carino)
{
    return tablo("OncekiSiparisler", {carino});
}

const protocol::Table& TServerMethods1Client::CariEkstreVer(int carino)
{
    return tablo("CariEkstreVer", {carino});
}

const protocol::Table& TServerMethods1Client::KampanyaliVer2(int cario, int satici)
{
    return tablo("KampanyaliVer2", {cario, satici});
}

const protocol::Table& TServerMethods1Client::BakiyelerVer2(int carino)
{
    return tablo("BakiyelerVer2", {carino});
}

const TSonucBilgisi* TServerMethods1Client::BuyukGetir(const QString& idsi)
{
    // The returned record is owned by the proxy; the sign-in test copies it out (hesap = *gelen)
    // before the frame ends.
    return kayit<TSonucBilgisi>("BuyukGetir", {metin(idsi)});
}

TStream* TServerMethods1Client::ResimVer5(int stokno, std::int64_t& boy)
{
    // Two parameters: stokno at 0 and the Null out slot at 1, which the answer fills with the byte
    // count.
    return akis("ResimVer5", {stokno, cikis}, 1, boy);
}

TStream* TServerMethods1Client::SAnalPosPdfVer(int sirano, std::int64_t& boy)
{
    return akis("SAnalPosPdfVer", {sirano, cikis}, 1, boy);
}

const protocol::Table& TServerMethods1Client::StokAraGetir(const QString& kod, Bilgi bilgi)
{
    // bilgi is taken by value as a unique_ptr, so the caller moves or copies (Kopya) a record in,
    // and kayitDegeri releases it.
    return tablo("StokAraGetir", {metin(kod), kayitDegeri(bilgi)});
}

const protocol::Table& TServerMethods1Client::StokAraGetir2(const QString& kod, Bilgi bilgi, int& toplam)
{
    // Calls Call directly instead of tablo because the out value at index 2 is needed as well as
    // the result.
    std::vector<Deger>& degerler = Call("StokAraGetir2", {metin(kod), kayitDegeri(bilgi), cikis});
    toplam = degerler[2].asInt32();
    const Deger& d = degerler.back();
    return d.kind() == protocol::Kind::DataPacket ? d.asDataPacket() : d.asTable();
}

const protocol::Table& TServerMethods1Client::YenilerVer2(int carino)
{
    return tablo("YenilerVer2", {carino});
}

const protocol::Table& TServerMethods1Client::TeslimVer()
{
    // No parameters; the answer holds only the result.
    return tablo("TeslimVer", {});
}

const protocol::Table& TServerMethods1Client::KargoVer()
{
    return tablo("KargoVer", {});
}

const protocol::Table& TServerMethods1Client::KargolarVer(int gn)
{
    return tablo("KargolarVer", {gn});
}

int TServerMethods1Client::SepetEkle2(Bilgi bilgim, int carino, int stokno, const QString& barkod,
                                      const QString& stokadi, double miktar, double kdv, double fiyat, double ind1,
                                      int verenid, int k, double ind2, double ind3, double ind4)
{
    // Fourteen values in the server's parameter order. The int and double arguments become Values
    // implicitly, so swapping two same-typed arguments is not caught by the catalogue check.
    return sonuc("SepetEkle2", {kayitDegeri(bilgim), carino, stokno, metin(barkod), metin(stokadi), miktar, kdv,
                                fiyat, ind1, verenid, k, ind2, ind3, ind4})
        .asInt32();
}

int TServerMethods1Client::SepetGuncelle2(Bilgi bilgim, int carino, int stokno, const QString& barkod,
                                          const QString& stokadi, double miktar, double kdv, double fiyat,
                                          double ind1, int verenid, int _sepetsirano, double ind2, double ind3,
                                          double ind4)
{
    return sonuc("SepetGuncelle2", {kayitDegeri(bilgim), carino, stokno, metin(barkod), metin(stokadi), miktar,
                                    kdv, fiyat, ind1, verenid, _sepetsirano, ind2, ind3, ind4})
        .asInt32();
}

int TServerMethods1Client::SepetHepsiniSil(Bilgi bilgi)
{
    return sonuc("SepetHepsiniSil", {kayitDegeri(bilgi)}).asInt32();
}

int TServerMethods1Client::SepetSatirSil(Bilgi bilgi, int satirno, const QString& aciklamam)
{
    return sonuc("SepetSatirSil", {kayitDegeri(bilgi), satirno, metin(aciklamam)}).asInt32();
}

bool TServerMethods1Client::SiparisKaydet(Bilgi BB, int _carino, int _teslim, int _kargo, const QString& _aciklama,
                                          int _verenid, int _kargoyeni, const QString& yenidenDenemeAnahtari)
{
    // The only wrapper passing a retry key. An empty QString gives an empty key, the same as the
    // default. The temporary std::string lives until the full expression ends, which covers the
    // whole call.
    return Call("SiparisKaydet", {kayitDegeri(BB), _carino, _teslim, _kargo, metin(_aciklama), _verenid, _kargoyeni},
                yenidenDenemeAnahtari.toStdString())
        .back()
        .asBoolean();
}

const protocol::Table& TServerMethods1Client::SiparisAyrintisi2(int carino, int idnosu)
{
    return tablo("SiparisAyrintisi2", {carino, idnosu});
}

const protocol::Table& TServerMethods1Client::FaturaGetir(int carino, int idnosu)
{
    return tablo("FaturaGetir", {carino, idnosu});
}

const protocol::Table& TServerMethods1Client::FaturaAltGetir(int idnosu)
{
    return tablo("FaturaAltGetir", {idnosu});
}

const protocol::Table& TServerMethods1Client::Tahsilat(int idnosu)
{
    return tablo("Tahsilat", {idnosu});
}

int TServerMethods1Client::SanalposSiranoVer(int idnosu)
{
    return sonuc("SanalposSiranoVer", {idnosu}).asInt32();
}

int TServerMethods1Client::BakiyeDuzenle(Bilgi k, int stokno, int sepetsirano, int siparissirano, double Adet,
                                         double Bakiye, const QString& barkod)
{
    // BakiyeDuzenle, BakiyeDegistir and BakiyeFiyatDegistir share one argument layout; the last
    // adds fiyat and ind after barkod.
    return sonuc("BakiyeDuzenle", {kayitDegeri(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, metin(barkod)})
        .asInt32();
}

int TServerMethods1Client::BakiyeDegistir(Bilgi k, int stokno, int sepetsirano, int siparissirano, double Adet,
                                          double Bakiye, const QString& barkod)
{
    return sonuc("BakiyeDegistir",
                 {kayitDegeri(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, metin(barkod)})
        .asInt32();
}

int TServerMethods1Client::BakiyeFiyatDegistir(Bilgi k, int stokno, int sepetsirano, int siparissirano, double Adet,
                                               double Bakiye, const QString& barkod, double fiyat, double ind)
{
    return sonuc("BakiyeFiyatDegistir",
                 {kayitDegeri(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, metin(barkod), fiyat, ind})
        .asInt32();
}

const TSiparisDipAyrinti* TServerMethods1Client::SiparisAytintisiDip(int carino, int siranosu)
{
    return kayit<TSiparisDipAyrinti>("SiparisAytintisiDip", {carino, siranosu});
}

const protocol::Table& TServerMethods1Client::CariAra(Bilgi bil, const QString& aranan)
{
    return tablo("CariAra", {kayitDegeri(bil), metin(aranan)});
}

int TServerMethods1Client::SepetSayisi(Bilgi bil)
{
    return sonuc("SepetSayisi", {kayitDegeri(bil)}).asInt32();
}

const TTusSonuclari* TServerMethods1Client::TusSonuclariVer(Bilgi bil)
{
    // The record argument is consumed, and the result record is kept in this command's nesne.
    return kayit<TTusSonuclari>("TusSonuclariVer", {kayitDegeri(bil)});
}

const protocol::Table& TServerMethods1Client::CariSepetVer(Bilgi bil, int n)
{
    return tablo("CariSepetVer", {kayitDegeri(bil), n});
}

QString TServerMethods1Client::KayanYaziGetir()
{
    return QString::fromStdString(sonuc("KayanYaziGetir", {}).asString());
}

TStream* TServerMethods1Client::BannerResimVer(std::int64_t& size)
{
    // The out slot is the only parameter, so the size is read from index 0.
    return akis("BannerResimVer", {cikis}, 0, size);
}

TStream* TServerMethods1Client::BannerResimVer2(std::int64_t& size)
{
    return akis("BannerResimVer2", {cikis}, 0, size);
}

TStream* TServerMethods1Client::BannerResimVer3(std::int64_t& size)
{
    return akis("BannerResimVer3", {cikis}, 0, size);
}

TStream* TServerMethods1Client::RaporGetir(int raporno, int bolum, int idno, int carino, const QString& saticiadi,
                                           double tarih1, double tarih2, std::int64_t& size)
{
    // Seven inputs followed by the out slot, so the size is read from index 7.
    return akis("RaporGetir", {raporno, bolum, idno, carino, metin(saticiadi), tarih1, tarih2, cikis}, 7, size);
}

const protocol::Table& TServerMethods1Client::BalonGetir(Bilgi bil)
{
    return tablo("BalonGetir", {kayitDegeri(bil)});
}

const protocol::Table& TServerMethods1Client::TumSiparislerVer(int carino, int stokno)
{
    return tablo("TumSiparislerVer", {carino, stokno});
}

void TServerMethods1Client::SepetSecimGuncelle(int sirano, int secim)
{
    // The result is discarded, but the answer stays stored in the command until the next
    // SepetSecimGuncelle.
    Call("SepetSecimGuncelle", {sirano, secim});
}

int TServerMethods1Client::MailGonserCari(const QString& idsi, const QString& baslik, const QString& firmaadi,
                                          const QString& adres1, const QString& adres2, const QString& ilce,
                                          const QString& sehir, const QString& telefon, const QString& fax,
                                          const QString& vd, const QString& vn, const QString& yetkili,
                                          const QString& kullaniciadi, const QString& sifre, const QString& mail,
                                          const QString& kargoambar)
{
    // Sixteen strings in the server's parameter order; MailGonserCariNormal adds konu as a
    // seventeenth.
    return sonuc("MailGonserCari", {metin(idsi), metin(baslik), metin(firmaadi), metin(adres1), metin(adres2),
                                    metin(ilce), metin(sehir), metin(telefon), metin(fax), metin(vd), metin(vn),
                                    metin(yetkili), metin(kullaniciadi), metin(sifre), metin(mail),
                                    metin(kargoambar)})
        .asInt32();
}

int TServerMethods1Client::MailGonserCariNormal(const QString& idsi, const QString& baslik, const QString& firmaadi,
                                                const QString& adres1, const QString& adres2, const QString& ilce,
                                                const QString& sehir, const QString& telefon, const QString& fax,
                                                const QString& vd, const QString& vn, const QString& yetkili,
                                                const QString& kullaniciadi, const QString& sifre,
                                                const QString& mail, const QString& kargoambar, const QString& konu)
{
    return sonuc("MailGonserCariNormal",
                 {metin(idsi), metin(baslik), metin(firmaadi), metin(adres1), metin(adres2), metin(ilce),
                  metin(sehir), metin(telefon), metin(fax), metin(vd), metin(vn), metin(yetkili),
                  metin(kullaniciadi), metin(sifre), metin(mail), metin(kargoambar), metin(konu)})
        .asInt32();
}

const TMobilCariBilgisi* TServerMethods1Client::MobilCariBilgisiGetir(int sirano, const QString& _idsi)
{
    return kayit<TMobilCariBilgisi>("MobilCariBilgisiGetir", {sirano, metin(_idsi)});
}

int TServerMethods1Client::AcilisReklamAdet()
{
    return sonuc("AcilisReklamAdet", {}).asInt32();
}

const TAcilisEkran* TServerMethods1Client::AcilisREklamVer(int sira)
{
    // sira is sent as is; this wrapper does not compare it with AcilisReklamAdet.
    return kayit<TAcilisEkran>("AcilisREklamVer", {sira});
}

const TAcilisEkranlariki* TServerMethods1Client::AcilisEkranlarVer2()
{
    return kayit<TAcilisEkranlariki>("AcilisEkranlarVer2", {});
}

const protocol::Table& TServerMethods1Client::RaporAlinanSiparisler(Bilgi bilgi, double tarih1, double tarih2)
{
    return tablo("RaporAlinanSiparisler", {kayitDegeri(bilgi), tarih1, tarih2});
}

const protocol::Table& TServerMethods1Client::RaporEnCokSatilanStoklar(Bilgi bilgi, double tarih1, double tarih2)
{
    return tablo("RaporEnCokSatilanStoklar", {kayitDegeri(bilgi), tarih1, tarih2});
}

QString TServerMethods1Client::CariVadeGunGecmismiBul(int carino)
{
    return QString::fromStdString(sonuc("CariVadeGunGecmismiBul", {carino}).asString());
}

const protocol::Table& TServerMethods1Client::MuadilVer(int stokno, Bilgi bilgi)
{
    return tablo("MuadilVer", {stokno, kayitDegeri(bilgi)});
}

const protocol::Table& TServerMethods1Client::HizliSiparisEslestir(const std::vector<QString>& satirlar, Bilgi bilgi)
{
    boost::json::array dizi;
    // Each line becomes one JSON string, and the whole array travels as a single parameter value.
    for (const auto& s : satirlar) dizi.emplace_back(s.toStdString());
    return tablo("HizliSiparisEslestir", {std::move(dizi), kayitDegeri(bilgi)});
}

const protocol::Table& TServerMethods1Client::SepetTopluEkle(Bilgi bilgim, int carino,
                                                             const std::vector<std::pair<int, double>>& satirlar,
                                                             const QString& anahtar, int verenid)
{
    boost::json::array dizi;
    for (const auto& [stokno, miktar] : satirlar)
        dizi.push_back(boost::json::object{{"stokno", stokno}, {"miktar", miktar}});
    return tablo("SepetTopluEkle", {kayitDegeri(bilgim), carino, std::move(dizi), metin(anahtar), verenid});
}

const protocol::Table& TServerMethods1Client::SiparisTekrarla(Bilgi bilgi, int carino, int idnosu, int verenid,
                                                              const QString& anahtar, int& eklenen)
{
    auto& degerler = Call("SiparisTekrarla", {kayitDegeri(bilgi), carino, idnosu, verenid, metin(anahtar), cikis});
    // Out slot 5 carries how many lines were added; the result follows it.
    eklenen = degerler[5].asInt32();
    const Deger& d = degerler.back();
    // Read with asDataPacket only, without tablo's kind check, so a plain table result would not
    // take the Table branch here.
    return d.asDataPacket();
}

const protocol::Table& TServerMethods1Client::CariKrediDurumu(int carino)
{
    return tablo("CariKrediDurumu", {carino});
}

int TServerMethods1Client::StokHaberIste(Bilgi bilgi, int carino, int stokno, int verenid)
{
    // Four parameters; the header's rule gives 1 when the request is stored and 0 when the same
    // request already waits.
    return sonuc("StokHaberIste", {kayitDegeri(bilgi), carino, stokno, verenid}).asInt32();
}

} // namespace durnak::client
