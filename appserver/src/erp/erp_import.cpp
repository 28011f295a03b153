#include "erp/erp_import.hpp"

#include <array>
#include <cmath>

#include <soci/soci.h>

#include "domain/catalogue_index.hpp"
#include "domain/document_totals.hpp"
#include "domain/pricing.hpp"
#include "domain/search_text.hpp"
#include "erp/record_values.hpp"
#include "store/dialect.hpp"
#include "store/rows.hpp"

namespace durnak::server::erp {

namespace json = boost::json;

namespace {

constexpr std::size_t kCodeChars = 50, kNameChars = 100, kTextChars = 200;
constexpr std::size_t kPictureBytes = 4 * 1024 * 1024;
constexpr double kMaxMoney = 1e12;

RecordRefused refused(const char* code, const std::string& message) { return {code, message}; }

} // namespace

std::optional<RecordKind> recordKindNamed(std::string_view name)
{
    if (name == "stock") return RecordKind::Stock;
    if (name == "customers") return RecordKind::Customers;
    if (name == "invoices") return RecordKind::Invoices;
    if (name == "collections") return RecordKind::Collections;
    if (name == "movements") return RecordKind::Movements;
    return std::nullopt;
}

const char* recordKindName(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Stock: return "stock";
    case RecordKind::Customers: return "customers";
    case RecordKind::Invoices: return "invoices";
    case RecordKind::Collections: return "collections";
    case RecordKind::Movements: return "movements";
    }
    return "";
}

// ---------------------------------------------------------------- catalogue

struct ErpImporter::Stock {
    enum Field : std::size_t {
        Code, Name, OtherName, Brand, Model, MainGroup, SubGroup, Oem, Oem1, Oem2, Oem3, Oem4, MakerCode,
        SpecialCode, Barcode, Unit, Vat, ListPrice, CampaignPrice, Durum, IsNew, IsCampaign, Passive, Picture
    };
    FieldTable fields{{
        {"code", {"KOD", "STOKKODU"}}, {"name", {"ADI", "STOKADI"}}, {"otherName", {"DIGERADI"}},
        {"brand", {"MARKA"}}, {"model", {"MODEL"}}, {"mainGroup", {"ANAGRUP"}}, {"subGroup", {"ALTGRUP"}},
        {"oem", {"OEMNO"}}, {"oem1", {}}, {"oem2", {}}, {"oem3", {}}, {"oem4", {}},
        {"makerCode", {"URETICIKODU"}}, {"specialCode", {"OZELKOD"}}, {"barcode", {"BARKOD"}},
        {"unit", {"BIRIM"}}, {"vat", {"KDV"}}, {"listPrice", {"FIYAT"}}, {"campaignPrice", {"KAMPFIYAT"}},
        {"durum", {"DURUM", "stockState"}}, {"isNew", {"YENI"}}, {"isCampaign", {"KAMPANYA"}},
        {"passive", {"PASIF"}}, {"picture", {"RESIM"}},
    }};

    // One item as stored; bound to the statements below.
    long long stokno = 0;
    std::string code, name, otherName, oem[4], pkod, makerCode, specialCode, barcode, make, model, mainGroup, subGroup,
        unit;
    double vat = 20, listPrice = 0, campaignPrice = 0;
    int isNew = 0, isCampaign = 0, durum = 1, active = 1;
    std::string picture;

    soci::statement select, insert, lastId, update, passive, putPicture, dropPicture;
    domain::StockIndexer indexer;

    explicit Stock(soci::session& sql)
        : select((sql.prepare << "SELECT stokno, name, other_name, oem1, oem2, oem3, oem4, pkod, maker_code,"
                                 " special_code, barcode, make, model, main_group, sub_group, unit, vat, list_price,"
                                 " campaign_price, is_new, is_campaign, durum, active"
                                 " FROM stock WHERE code = :c ORDER BY stokno LIMIT 1",
                  soci::into(stokno), soci::into(name), soci::into(otherName), soci::into(oem[0]),
                  soci::into(oem[1]), soci::into(oem[2]), soci::into(oem[3]), soci::into(pkod),
                  soci::into(makerCode), soci::into(specialCode), soci::into(barcode), soci::into(make),
                  soci::into(model), soci::into(mainGroup), soci::into(subGroup), soci::into(unit), soci::into(vat),
                  soci::into(listPrice), soci::into(campaignPrice), soci::into(isNew), soci::into(isCampaign),
                  soci::into(durum), soci::into(active), soci::use(code))),
          insert((sql.prepare << "INSERT INTO stock (code, name, other_name, oem1, oem2, oem3, oem4, pkod,"
                                 " maker_code, special_code, barcode, make, model, main_group, sub_group, unit, vat,"
                                 " list_price, campaign_price, is_new, is_campaign, durum, active) VALUES (:c, :n,"
                                 " :on, :o1, :o2, :o3, :o4, :pk, :mc, :sc, :b, :m, :mo, :g, :sg, :u, :v, :p, :cp,"
                                 " :y, :k, :d, :a)",
                  soci::use(code), soci::use(name), soci::use(otherName), soci::use(oem[0]), soci::use(oem[1]),
                  soci::use(oem[2]), soci::use(oem[3]), soci::use(pkod), soci::use(makerCode),
                  soci::use(specialCode), soci::use(barcode), soci::use(make), soci::use(model),
                  soci::use(mainGroup), soci::use(subGroup), soci::use(unit), soci::use(vat), soci::use(listPrice),
                  soci::use(campaignPrice), soci::use(isNew), soci::use(isCampaign), soci::use(durum),
                  soci::use(active))),
          lastId((sql.prepare << (dialectOf(sql) == Dialect::Postgres ? "SELECT lastval()" : "SELECT last_insert_rowid()"),
                  soci::into(stokno))),
          update((sql.prepare << "UPDATE stock SET name = :n, other_name = :on, oem1 = :o1, oem2 = :o2, oem3 = :o3,"
                                 " oem4 = :o4, pkod = :pk, maker_code = :mc, special_code = :sc, barcode = :b,"
                                 " make = :m, model = :mo, main_group = :g, sub_group = :sg, unit = :u, vat = :v,"
                                 " list_price = :p, campaign_price = :cp, is_new = :y, is_campaign = :k, durum = :d,"
                                 " active = :a WHERE stokno = :s",
                  soci::use(name), soci::use(otherName), soci::use(oem[0]), soci::use(oem[1]), soci::use(oem[2]),
                  soci::use(oem[3]), soci::use(pkod), soci::use(makerCode), soci::use(specialCode),
                  soci::use(barcode), soci::use(make), soci::use(model), soci::use(mainGroup), soci::use(subGroup),
                  soci::use(unit), soci::use(vat), soci::use(listPrice), soci::use(campaignPrice), soci::use(isNew),
                  soci::use(isCampaign), soci::use(durum), soci::use(active), soci::use(stokno))),
          passive((sql.prepare << "UPDATE stock SET active = 0 WHERE stokno = :s", soci::use(stokno))),
          putPicture((sql.prepare << "INSERT INTO stock_pictures (stokno, jpeg) VALUES (:s, " +
                                         dialect::blobParam(dialectOf(sql), ":j") +
                                         ") ON CONFLICT (stokno) DO UPDATE SET jpeg = excluded.jpeg",
                      soci::use(stokno), soci::use(picture))),
          dropPicture((sql.prepare << "DELETE FROM stock_pictures WHERE stokno = :s", soci::use(stokno))),
          indexer(sql)
    {
    }

    // A stored price against the one read: refused when it moves by more than the factor.
    static void priceJump(const Record& r, std::size_t field, double stored, std::optional<double> given,
                          const ImportOptions& options)
    {
        if (!given || stored <= 0 || *given <= 0) return;
        const double next = domain::roundMoney(*given), ratio = next > stored ? next / stored : stored / next;
        if (ratio <= options.priceJumpFactor) return;
        throw refused("price_jump", r.called(field) + " " + domain::formatMoney(stored) + " TL'den " +
                                        domain::formatMoney(next) + " TL'ye " + (next > stored ? "çıkıyor" : "düşüyor") +
                                        " (" + domain::turkishNumber(std::round(ratio * 10) / 10) + " kat; sınır " +
                                        domain::turkishNumber(options.priceJumpFactor) + " kat)." +
                                        (options.priceJumpHint.empty() ? "" : " " + options.priceJumpHint));
    }

    domain::StockSearchFields searchFields() const
    {
        return {code, name, otherName, oem[0], oem[1], oem[2], oem[3], pkod, makerCode, barcode, make, model, mainGroup};
    }

    LineResult apply(soci::session& sql, const json::object& object, const RecordRules& rules,
                     const ImportOptions& options)
    {
        Record r(object, fields, rules);
        LineResult result;
        auto key = r.text(Code, kCodeChars);
        if (!key || key->empty()) r.missing(Code);
        result.key = *key;
        code = *key;

        // Read everything before touching the database, so a refusal changes nothing.
        const auto newName = r.text(Name, kNameChars);
        const auto newOther = r.text(OtherName, kNameChars);
        const auto newMake = r.text(Brand, kTextChars), newModel = r.text(Model, kTextChars);
        const auto newMain = r.text(MainGroup, kTextChars), newSub = r.text(SubGroup, kTextChars);
        std::array<std::optional<std::string>, 4> newOem{r.text(Oem1, kCodeChars), r.text(Oem2, kCodeChars),
                                                         r.text(Oem3, kCodeChars), r.text(Oem4, kCodeChars)};
        if (const auto* list = r.raw(Oem)) {
            if (newOem[0] || newOem[1] || newOem[2] || newOem[3])
                throw refused("conflicting_fields", r.called(Oem) + " ile oem1..oem4 birlikte verilemez.");
            if (list->is_string()) {
                newOem[0] = r.text(Oem, kCodeChars);
            } else if (list->is_array()) {
                const auto& items = list->get_array();
                if (items.size() > 4) throw refused("too_many_oem", "Bir stok kartında en çok 4 OEM numarası olabilir.");
                for (std::size_t i = 0; i < 4; ++i) {
                    if (i < items.size() && !items[i].is_string())
                        throw refused("invalid_value", r.called(Oem) + " metinlerden oluşan bir dizi olmalı.");
                    newOem[i] = i < items.size() ? std::string(items[i].get_string()) : std::string();
                    if (newOem[i]->size() > kCodeChars * 4)
                        throw refused("too_long", "OEM numarası en çok 50 karakter olabilir.");
                }
            } else {
                throw refused("invalid_value", r.called(Oem) + " metinlerden oluşan bir dizi olmalı.");
            }
        }
        const auto newMaker = r.text(MakerCode, kCodeChars), newSpecial = r.text(SpecialCode, kCodeChars);
        const auto newBarcode = r.text(Barcode, kCodeChars), newUnit = r.text(Unit, 20);
        const auto newVat = r.number(Vat, 0, 100);
        const auto newList = r.number(ListPrice, 0, kMaxMoney), newCampaign = r.number(CampaignPrice, 0, kMaxMoney);
        const auto newDurum = r.integer(Durum, 0, 5);
        const auto newIsNew = r.flag(IsNew), newIsCampaign = r.flag(IsCampaign), newPassive = r.flag(Passive);
        std::optional<std::string> newPicture;
        const bool pictureGiven = object.if_contains("picture") || r.has(Picture);
        if (r.has(Picture)) {
            newPicture = r.bytes(Picture, kPictureBytes);
            if (!newPicture->empty() &&
                (newPicture->size() < 4 || static_cast<unsigned char>((*newPicture)[0]) != 0xFF ||
                 static_cast<unsigned char>((*newPicture)[1]) != 0xD8))
                throw refused("invalid_picture", "Resim JPEG olmalı.");
        }

        const bool exists = select.execute(true);
        if (!exists && newPassive.value_or(false)) {
            throw refused("unknown_code", "Bu kodla stok kartı yok: " + code + ".");
        }
        if (exists && newPassive.value_or(false) && object.size() <= 2 && !newName) {
            // Just the deletion: the item stays for the orders that name it.
            if (active != 0) passive.execute(true);
            result.outcome = LineOutcome::Passive;
            result.stokno = stokno;
            return result;
        }
        if (!exists && (!newName || newName->empty())) r.missing(Name);
        if (newName && newName->empty()) throw refused("missing_field", r.called(Name) + " boş olamaz.");
        if (exists && !options.allowPriceJumps && options.priceJumpFactor > 0) {
            priceJump(r, ListPrice, listPrice, newList, options);
            priceJump(r, CampaignPrice, campaignPrice, newCampaign, options);
        }

        const bool wasAvailable = exists && durum != 0 && active != 0;
        const auto before = exists ? searchFields() : domain::StockSearchFields{};
        if (!exists) {
            // Defaults of a new item.
            otherName = pkod = makerCode = specialCode = barcode = make = model = mainGroup = subGroup = "";
            for (auto& o : oem) o.clear();
            unit = "ADET";
            vat = 20;
            listPrice = campaignPrice = 0;
            isNew = isCampaign = 0;
            durum = 1;
            active = 1;
        }
        if (newName) name = *newName;
        if (newOther) otherName = *newOther;
        if (newMake) make = *newMake;
        if (newModel) model = *newModel;
        if (newMain) mainGroup = *newMain;
        if (newSub) subGroup = *newSub;
        for (std::size_t i = 0; i < 4; ++i)
            if (newOem[i]) oem[i] = *newOem[i];
        // The first OEM number is the item's main part code (pkod), as in the stock files.
        if (newOem[0]) pkod = oem[0];
        if (newMaker) makerCode = *newMaker;
        if (newSpecial) specialCode = *newSpecial;
        if (newBarcode) barcode = *newBarcode;
        if (newUnit && !newUnit->empty()) unit = *newUnit;
        if (newVat) vat = *newVat;
        if (newList) listPrice = domain::roundMoney(*newList);
        if (newCampaign) campaignPrice = domain::roundMoney(*newCampaign);
        if (newDurum) durum = static_cast<int>(*newDurum);
        if (newIsNew) isNew = *newIsNew;
        if (newIsCampaign) isCampaign = *newIsCampaign;
        else if (newCampaign && !exists) isCampaign = campaignPrice > 0;
        if (newPassive) active = *newPassive ? 0 : 1;

        if (exists) {
            update.execute(true);
            result.outcome = LineOutcome::Updated;
        } else {
            insert.execute(true);
            lastId.execute(true);
            result.outcome = LineOutcome::Inserted;
        }
        const auto after = searchFields();
        if (!exists || after.name != before.name || after.otherName != before.otherName || after.oem1 != before.oem1 ||
            after.oem2 != before.oem2 || after.oem3 != before.oem3 || after.oem4 != before.oem4 ||
            after.pkod != before.pkod || after.makerCode != before.makerCode || after.barcode != before.barcode ||
            after.make != before.make || after.model != before.model || after.group != before.group)
            indexer.index(stokno, after, !exists);
        if (pictureGiven) {
            if (newPicture && !newPicture->empty()) {
                picture = dialect::blobValue(dialectOf(sql), std::move(*newPicture));
                putPicture.execute(true);
            } else {
                dropPicture.execute(true);
            }
        }
        result.stokno = stokno;
        result.becameAvailable = exists && !wasAvailable && durum != 0 && active != 0;
        return result;
    }
};

// ---------------------------------------------------------------- customers

struct ErpImporter::Customers {
    enum Field : std::size_t {
        Code, Name, Address1, Address2, District, City, Country, Phone1, Phone2, Gsm, Fax1, Fax2, Email, TaxOffice,
        TaxNo, Contact, MainGroup, SubGroup, SpecialCode, Representative, RepresentativeId, Disc1, Disc2, Disc3,
        Disc4, PaymentDays, Passive, CreditLimit, OverLimit,
    };
    static constexpr std::size_t kTexts = 19;  // Code .. SpecialCode, in column order
    static constexpr const char* kColumns[kTexts] = {
        "code", "name", "address1", "address2", "district", "city", "country", "phone1", "phone2", "gsm",
        "fax1", "fax2", "email", "tax_office", "tax_no", "contact", "main_group", "sub_group", "special_code"};
    FieldTable fields{{
        {"code", {"CARIKOD", "CARIKODU"}}, {"name", {"CARIADI", "UNVAN"}}, {"address1", {"ADRES1", "ADRES"}},
        {"address2", {"ADRES2"}}, {"district", {"ILCE", "SEMT"}}, {"city", {"IL", "SEHIR"}}, {"country", {"ULKE"}},
        {"phone1", {"TEL1", "TELEFON"}}, {"phone2", {"TEL2"}}, {"gsm", {"CEPTEL"}}, {"fax1", {"FAX1", "FAKS"}},
        {"fax2", {"FAX2"}}, {"email", {"EPOSTA", "EMAIL"}}, {"taxOffice", {"VERGIDAIRESI"}},
        {"taxNo", {"VERGINO"}}, {"contact", {"YETKILI"}}, {"mainGroup", {"ANAGRUP"}}, {"subGroup", {"ALTGRUP"}},
        {"specialCode", {"OZELKOD"}}, {"representative", {"SATICI", "TEMSILCI"}},
        {"representativeId", {"SATICINO"}}, {"discount1", {"ISK1", "disc1"}}, {"discount2", {"ISK2", "disc2"}},
        {"discount3", {"ISK3", "disc3"}}, {"discount4", {"ISK4", "disc4"}}, {"paymentDays", {"VADE", "VADEGUN"}},
        {"passive", {"PASIF"}}, {"creditLimit", {"KREDILIMITI", "KREDILIMIT"}},
        {"overLimit", {"LIMITASIMI", "ASIM"}},
    }};

    std::array<std::string, kTexts> text;
    long long carino = 0, repId = 0;
    soci::indicator repInd = soci::i_null;
    std::array<double, 4> disc{};
    int paymentDays = 30, active = 1;

    LineResult apply(soci::session& sql, const json::object& object, const RecordRules& rules)
    {
        Record r(object, fields, rules);
        LineResult result;
        auto key = r.text(Code, kCodeChars);
        if (!key || key->empty()) r.missing(Code);
        result.key = *key;
        std::array<std::optional<std::string>, kTexts> newText;
        for (std::size_t i = 1; i < kTexts; ++i)
            newText[i] = r.text(i, i == Name ? kNameChars : kTextChars);
        std::array<std::optional<double>, 4> newDisc{r.number(Disc1, 0, 100), r.number(Disc2, 0, 100),
                                                     r.number(Disc3, 0, 100), r.number(Disc4, 0, 100)};
        const auto newDays = r.integer(PaymentDays, 0, 3650);
        const auto newPassive = r.flag(Passive);
        // The credit limit: a sum, or null (JSON) / "yok" for none; over it an order is warned
        // ("warn", "uyar") or refused ("refuse", "reddet").
        const json::value* limitRaw = r.raw(CreditLimit);
        const json::value* limitJson = object.if_contains("creditLimit");
        const bool limitCleared =
            (limitRaw && limitRaw->is_string() && domain::foldText(*r.text(CreditLimit, 32)) == "YOK") ||
            (limitJson && limitJson->is_null());
        const auto newLimit = limitCleared ? std::nullopt : r.number(CreditLimit, 0, kMaxMoney);
        std::optional<std::string> newPolicy;
        if (const auto policy = r.text(OverLimit, 16); policy && !policy->empty()) {
            const std::string word = domain::foldText(*policy);
            if (word == "WARN" || word == "UYAR") newPolicy = "warn";
            else if (word == "REFUSE" || word == "REDDET") newPolicy = "refuse";
            else throw refused("invalid_value", r.called(OverLimit) + " warn (uyar) ya da refuse (reddet) olmalı.");
        }
        const auto repName = r.text(Representative, kNameChars);
        const auto repNumber = r.integer(RepresentativeId, 1, 2147483647);
        if (repName && repNumber)
            throw refused("conflicting_fields",
                          r.called(Representative) + " ile " + r.called(RepresentativeId) + " birlikte verilemez.");
        std::optional<long long> newRep;  // 0: none
        bool repGiven = r.has(Representative) || r.has(RepresentativeId) ||
                        object.if_contains("representative") || object.if_contains("representativeId");
        if (repNumber) {
            long long found = 0;
            sql << "SELECT id FROM sales_reps WHERE id = :i", soci::into(found), soci::use(*repNumber);
            if (!sql.got_data())
                throw refused("unknown_representative", "Bu numarada satış temsilcisi yok: " + std::to_string(*repNumber) + ".");
            newRep = found;
        } else if (repName && !repName->empty()) {
            newRep = 0;  // looked up or made when the line is stored
        } else if (repGiven) {
            newRep = 0;
        }

        text[Code] = *key;
        int activeNow = 1;
        sql << "SELECT carino, name, address1, address2, district, city, country, phone1, phone2, gsm, fax1, fax2,"
               " email, tax_office, tax_no, contact, main_group, sub_group, special_code, rep_id, disc1, disc2,"
               " disc3, disc4, payment_days, active FROM customers WHERE code = :c",
            soci::into(carino), soci::into(text[1]), soci::into(text[2]), soci::into(text[3]), soci::into(text[4]),
            soci::into(text[5]), soci::into(text[6]), soci::into(text[7]), soci::into(text[8]), soci::into(text[9]),
            soci::into(text[10]), soci::into(text[11]), soci::into(text[12]), soci::into(text[13]),
            soci::into(text[14]), soci::into(text[15]), soci::into(text[16]), soci::into(text[17]),
            soci::into(text[18]), soci::into(repId, repInd), soci::into(disc[0]), soci::into(disc[1]),
            soci::into(disc[2]), soci::into(disc[3]), soci::into(paymentDays), soci::into(activeNow),
            soci::use(*key);
        const bool exists = sql.got_data();
        if (!exists) {
            if (newPassive.value_or(false)) throw refused("unknown_code", "Bu kodla cari kart yok: " + *key + ".");
            if (!newText[Name] || newText[Name]->empty()) r.missing(Name);
            for (std::size_t i = 1; i < kTexts; ++i) text[i].clear();
            text[Country] = "TÜRKİYE";
            repInd = soci::i_null;
            repId = 0;
            disc = {};
            paymentDays = 30;
            activeNow = 1;
        }
        if (newText[Name] && newText[Name]->empty()) throw refused("missing_field", r.called(Name) + " boş olamaz.");
        for (std::size_t i = 1; i < kTexts; ++i)
            if (newText[i]) text[i] = *newText[i];
        for (std::size_t i = 0; i < 4; ++i)
            if (newDisc[i]) disc[i] = *newDisc[i];
        if (newDays) paymentDays = static_cast<int>(*newDays);
        if (newPassive) activeNow = *newPassive ? 0 : 1;
        active = activeNow;
        if (repName && !repName->empty()) {
            sql << "SELECT id FROM sales_reps WHERE name = :n ORDER BY id LIMIT 1", soci::into(repId),
                soci::use(*repName);
            if (!sql.got_data()) {
                sql << "INSERT INTO sales_reps (name) VALUES (:n)", soci::use(*repName);
                repId = dialect::lastInsertId(sql);
            }
            repInd = soci::i_ok;
        } else if (newRep) {
            repId = *newRep;
            repInd = *newRep ? soci::i_ok : soci::i_null;
        }

        std::string sets;
        for (std::size_t i = 1; i < kTexts; ++i) sets += std::string(kColumns[i]) + " = :t" + std::to_string(i) + ", ";
        std::string query;
        if (exists) {
            query = "UPDATE customers SET " + sets +
                    "rep_id = :r, disc1 = :d1, disc2 = :d2, disc3 = :d3, disc4 = :d4, payment_days = :p, active = :a"
                    " WHERE carino = :id";
        } else {
            std::string columns, values;
            for (std::size_t i = 0; i < kTexts; ++i) {
                columns += std::string(kColumns[i]) + ", ";
                values += ":t" + std::to_string(i) + ", ";
            }
            query = "INSERT INTO customers (" + columns + "rep_id, disc1, disc2, disc3, disc4, payment_days, active)"
                    " VALUES (" + values + ":r, :d1, :d2, :d3, :d4, :p, :a)";
        }
        soci::statement st(sql);
        st.alloc();
        st.prepare(query);
        for (std::size_t i = exists ? 1 : 0; i < kTexts; ++i) st.exchange(soci::use(text[i]));
        st.exchange(soci::use(repId, repInd));
        for (auto& d : disc) st.exchange(soci::use(d));
        st.exchange(soci::use(paymentDays));
        st.exchange(soci::use(active));
        if (exists) st.exchange(soci::use(carino));
        st.define_and_bind();
        st.execute(true);
        if (limitCleared) {
            sql << "UPDATE customers SET credit_limit = NULL WHERE code = :c", soci::use(*key);
        } else if (newLimit) {
            sql << "UPDATE customers SET credit_limit = :l WHERE code = :c", soci::use(*newLimit), soci::use(*key);
        }
        if (newPolicy)
            sql << "UPDATE customers SET over_limit_policy = :p WHERE code = :c", soci::use(*newPolicy), soci::use(*key);
        result.outcome = !exists ? LineOutcome::Inserted : active ? LineOutcome::Updated : LineOutcome::Passive;
        return result;
    }
};

// ---------------------------------------------------------------- account documents

struct ErpImporter::Accounts {
    enum Field : std::size_t {
        DocumentNo, Customer, Date, DueOn, Description, Kind, Debit, Credit, Amount, Method, Bank, CardMask,
        DispatchNo, DispatchOn, DispatchKind, OrderId, Lines, Total
    };
    FieldTable fields{{
        {"documentNo", {"EVRAKNO", "number", "FATURANO", "BELGENO"}}, {"customerCode", {"CARIKOD", "CARIKODU"}},
        {"date", {"TARIH", "issuedOn"}}, {"dueOn", {"VADE", "VADETARIHI"}}, {"description", {"ACIKLAMA"}},
        {"kind", {"TUR", "TURU"}}, {"debit", {"BORC"}}, {"credit", {"ALACAK"}}, {"amount", {"TUTAR"}},
        {"method", {"ODEMESEKLI", "SEKIL"}}, {"bank", {"BANKA"}}, {"cardMask", {"KART"}},
        {"dispatchNo", {"IRSALIYENO"}}, {"dispatchOn", {"IRSALIYETARIHI"}}, {"dispatchKind", {"IRSALIYETURU"}},
        {"orderId", {"SIPARISNO"}}, {"lines", {"SATIRLAR"}}, {"total", {"GENELTOPLAM", "TOPLAM"}},
    }};
    enum LineField : std::size_t { LCode, LName, LQty, LUnitPrice, LDiscount, LDiscount2, LExpense, LVat, LNote };
    FieldTable lineFields{{
        {"code", {"KOD", "STOKKODU"}}, {"name", {"ADI", "STOKADI"}}, {"qty", {"MIKTAR", "quantity"}},
        {"unitPrice", {"FIYAT", "BIRIMFIYAT"}}, {"discountRate", {"ISKONTO", "ISK1"}}, {"discount2", {"ISK2"}},
        {"expense", {"MASRAF"}}, {"vat", {"KDV"}}, {"note", {"NOT", "ACIKLAMA"}},
    }};

    long long carinoOf(soci::session& sql, Record& r)
    {
        const auto code = r.text(Customer, kCodeChars);
        if (!code || code->empty()) r.missing(Customer);
        long long carino = 0;
        sql << "SELECT carino FROM customers WHERE code = :c", soci::into(carino), soci::use(*code);
        if (!sql.got_data()) throw refused("unknown_customer", "Bu kodla cari kart yok: " + *code + ".");
        return carino;
    }

    // What every account document has: its number (the key), customer, date and due date.
    struct Head {
        std::string doc;
        long long carino = 0;
        std::string date, due;
    };
    Head head(soci::session& sql, Record& r, LineResult& result)
    {
        Head h;
        auto doc = r.text(DocumentNo, kCodeChars);
        if (!doc || doc->empty()) r.missing(DocumentNo);
        h.doc = result.key = *doc;
        h.carino = carinoOf(sql, r);
        const auto date = r.date(Date);
        if (!date) r.missing(Date);
        h.date = *date;
        h.due = r.date(DueOn).value_or(h.date);
        return h;
    }

    // The account movement stored under the ERP's key, replaced or made; returns its id.
    static long long putMovement(soci::session& sql, const std::string& erpKey, long long carino,
                                 const std::string& date, const std::string& due, int kind, long long invoiceId,
                                 const std::string& doc, const std::string& description, double debit, double credit,
                                 bool& existed)
    {
        long long id = 0;
        sql << "SELECT id FROM account_movements WHERE erp_key = :k", soci::into(id), soci::use(erpKey);
        existed = sql.got_data();
        soci::indicator invoiceInd = invoiceId ? soci::i_ok : soci::i_null;
        if (existed) {
            sql << "UPDATE account_movements SET carino = :c, happened_on = :h, due_on = :d, kind = :k,"
                   " invoice_id = :i, document_no = :n, description = :t, debit = :db, credit = :cr WHERE id = :id",
                soci::use(carino), soci::use(date), soci::use(due), soci::use(kind), soci::use(invoiceId, invoiceInd),
                soci::use(doc), soci::use(description), soci::use(debit), soci::use(credit), soci::use(id);
        } else {
            sql << "INSERT INTO account_movements (carino, happened_on, due_on, kind, invoice_id, document_no,"
                   " description, debit, credit, erp_key) VALUES (:c, :h, :d, :k, :i, :n, :t, :db, :cr, :e)",
                soci::use(carino), soci::use(date), soci::use(due), soci::use(kind), soci::use(invoiceId, invoiceInd),
                soci::use(doc), soci::use(description), soci::use(debit), soci::use(credit), soci::use(erpKey);
            id = dialect::lastInsertId(sql);
        }
        return id;
    }

    struct InvoiceLine {
        long long stokno = 0;
        std::string code, name, note;
        double qty = 0, unitPrice = 0, rate = 0, rate2 = 0, expense = 0, vat = 0, net = 0, vatAmount = 0;
    };

    LineResult invoice(soci::session& sql, const json::object& object, const RecordRules& rules)
    {
        Record r(object, fields, rules);
        LineResult result;
        const auto [doc, carino, date, due] = head(sql, r, result);
        std::string dispatchNo = r.text(DispatchNo, kCodeChars).value_or("");
        std::string dispatchOn = r.date(DispatchOn).value_or("");
        std::string dispatchKind = r.text(DispatchKind, kCodeChars).value_or("");
        std::string description = r.text(Description, kTextChars).value_or("Satış Faturası " + doc);
        const auto orderId = r.integer(OrderId, 1, 1LL << 53);
        if (orderId) {
            long long found = 0;
            sql << "SELECT id FROM orders WHERE id = :i", soci::into(found), soci::use(*orderId);
            if (!sql.got_data()) throw refused("unknown_order", "Bu numarada sipariş yok: " + std::to_string(*orderId) + ".");
        }
        const auto* linesValue = r.raw(Lines);
        if (!linesValue || !linesValue->is_array() || linesValue->get_array().empty())
            throw refused("missing_field", r.called(Lines) + " en az bir satırlık bir dizi olmalı.");
        if (linesValue->get_array().size() > 10000)
            throw refused("too_many_lines", "Bir faturada en çok 10000 satır olabilir.");
        std::vector<InvoiceLine> lines;
        DocumentTotals totals;
        std::size_t n = 0;
        for (const auto& item : linesValue->get_array()) {
            ++n;
            if (!item.is_object()) throw refused("invalid_value", r.called(Lines) + " içindeki her satır bir nesne olmalı.");
            try {
                Record l(item.get_object(), lineFields, rules);
                InvoiceLine line;
                line.code = l.text(LCode, kCodeChars).value_or("");
                line.name = l.text(LName, kNameChars).value_or("");
                if (!line.code.empty()) {
                    sql << "SELECT stokno, name FROM stock WHERE code = :c ORDER BY stokno LIMIT 1",
                        soci::into(line.stokno), soci::into(line.name), soci::use(line.code);
                    if (!sql.got_data()) line.stokno = 0;
                    if (l.has(LName)) line.name = *l.text(LName, kNameChars);
                }
                const auto qty = l.number(LQty, -1e9, 1e9);
                if (!qty || *qty == 0) throw RecordRefused("invalid_value", l.called(LQty) + " sıfırdan farklı bir sayı olmalı.");
                const auto price = l.number(LUnitPrice, 0, kMaxMoney);
                if (!price) l.missing(LUnitPrice);
                line.qty = *qty;
                line.unitPrice = *price;
                line.rate = l.number(LDiscount, 0, 100).value_or(0);
                line.rate2 = l.number(LDiscount2, 0, 100).value_or(0);
                line.expense = l.number(LExpense, 0, kMaxMoney).value_or(0);
                line.vat = l.number(LVat, 0, 100).value_or(20);
                line.note = l.text(LNote, kTextChars).value_or("");
                const auto a = domain::lineAmounts(line.qty, line.unitPrice, {line.rate, line.rate2, 0, 0}, line.vat);
                // Line expenses (freight) are part of the line's net and taxed with it.
                line.net = domain::roundMoney(a.net + line.expense);
                line.vatAmount = line.expense != 0 ? domain::roundMoney(line.net * line.vat / 100) : a.vat;
                totals.add(a.gross, a.discount, line.net, line.vatAmount);
                lines.push_back(std::move(line));
            } catch (const RecordRefused& e) {
                throw RecordRefused(e.code, "Fatura satırı " + std::to_string(n) + ": " + e.what());
            }
        }
        const double total = totals.total();
        if (const auto given = r.number(Total, -kMaxMoney, kMaxMoney); given && std::fabs(*given - total) > 0.015) {
            char text[160];
            std::snprintf(text, sizeof text, "Faturanın toplamı (%.2f) satırlardan hesaplanan toplamla (%.2f) tutmuyor.",
                          *given, total);
            throw refused("total_mismatch", text);
        }

        long long invoiceId = 0;
        sql << "SELECT id FROM invoices WHERE number = :n ORDER BY id LIMIT 1", soci::into(invoiceId), soci::use(doc);
        const bool exists = sql.got_data();
        soci::indicator orderInd = orderId ? soci::i_ok : soci::i_null;
        long long order = orderId.value_or(0);
        if (exists) {
            sql << "UPDATE invoices SET carino = :c, issued_on = :i, due_on = :d, dispatch_no = :dn,"
                   " dispatch_on = :do, dispatch_kind = :dk, order_id = :o WHERE id = :id",
                soci::use(carino), soci::use(date), soci::use(due), soci::use(dispatchNo), soci::use(dispatchOn),
                soci::use(dispatchKind), soci::use(order, orderInd), soci::use(invoiceId);
            sql << "DELETE FROM invoice_lines WHERE invoice_id = :i", soci::use(invoiceId);
        } else {
            sql << "INSERT INTO invoices (carino, number, issued_on, due_on, dispatch_no, dispatch_on, dispatch_kind,"
                   " order_id) VALUES (:c, :n, :i, :d, :dn, :do, :dk, :o)",
                soci::use(carino), soci::use(doc), soci::use(date), soci::use(due), soci::use(dispatchNo),
                soci::use(dispatchOn), soci::use(dispatchKind), soci::use(order, orderInd);
            invoiceId = dialect::lastInsertId(sql);
        }
        for (auto& line : lines) {
            soci::indicator stockInd = line.stokno ? soci::i_ok : soci::i_null;
            sql << "INSERT INTO invoice_lines (invoice_id, stokno, code, name, qty, unit_price, discount_rate, disc2,"
                   " expense, note, vat, net, vat_amount) VALUES (:i, :s, :c, :n, :q, :p, :r, :r2, :e, :no, :v, :ne, :va)",
                soci::use(invoiceId), soci::use(line.stokno, stockInd), soci::use(line.code), soci::use(line.name),
                soci::use(line.qty), soci::use(line.unitPrice), soci::use(line.rate), soci::use(line.rate2),
                soci::use(line.expense), soci::use(line.note), soci::use(line.vat), soci::use(line.net),
                soci::use(line.vatAmount);
        }
        totals.store(sql, "invoices", invoiceId);
        // A return invoice (negative total) credits the customer.
        bool movementExisted = false;
        putMovement(sql, "invoice:" + doc, carino, date, due, 1, invoiceId, doc, description, total > 0 ? total : 0,
                    total < 0 ? -total : 0, movementExisted);
        result.outcome = exists ? LineOutcome::Updated : LineOutcome::Inserted;
        return result;
    }

    LineResult collection(soci::session& sql, const json::object& object, const RecordRules& rules)
    {
        Record r(object, fields, rules);
        LineResult result;
        const auto [doc, carino, date, due] = head(sql, r, result);
        const auto amount = r.number(Amount, 0.01, kMaxMoney);
        if (!amount) r.missing(Amount);
        const double value = domain::roundMoney(*amount);
        const std::string method = r.text(Method, 30).value_or("Nakit");
        const std::string bank = r.text(Bank, kCodeChars).value_or("");
        const std::string card = r.text(CardMask, 30).value_or("");
        const std::string description = r.text(Description, kTextChars).value_or(method + " Tahsilat");
        bool existed = false;
        const long long movement =
            putMovement(sql, "collection:" + doc, carino, date, due, 2, 0, doc, description, 0, value, existed);
        sql << "DELETE FROM collections WHERE movement_id = :m", soci::use(movement);
        sql << "INSERT INTO collections (movement_id, method, amount, card_mask, bank, due_on)"
               " VALUES (:m, :me, :a, :c, :b, :d)",
            soci::use(movement), soci::use(method), soci::use(value), soci::use(card), soci::use(bank),
            soci::use(due);
        result.outcome = existed ? LineOutcome::Updated : LineOutcome::Inserted;
        return result;
    }

    LineResult movement(soci::session& sql, const json::object& object, const RecordRules& rules)
    {
        Record r(object, fields, rules);
        LineResult result;
        const auto [doc, carino, date, due] = head(sql, r, result);
        int kind = 0;
        if (const auto* v = r.raw(Kind); v && v->is_string()) {
            const std::string k = domain::foldText(v->get_string());
            kind = k == "FATURA" ? 1 : k == "TAHSILAT" ? 2 : k == "TEDIYE" || k == "ODEME" ? 3
                 : k == "SANALPOS" || k == "SANAL POS" ? 4 : 0;
            if (!kind && !k.empty() && k.find_first_not_of("0123456789") == std::string::npos) kind = std::stoi(k.substr(0, 2));
        } else if (v) {
            kind = static_cast<int>(r.integer(Kind, 1, 4).value_or(0));
        }
        if (kind < 1 || kind > 4)
            throw refused("invalid_value", r.called(Kind) + " fatura, tahsilat, tediye, sanalpos ya da 1-4 olmalı.");
        const double debit = domain::roundMoney(r.number(Debit, 0, kMaxMoney).value_or(0));
        const double credit = domain::roundMoney(r.number(Credit, 0, kMaxMoney).value_or(0));
        if (debit == 0 && credit == 0)
            throw refused("missing_field", r.called(Debit) + " ya da " + r.called(Credit) + " gerekli.");
        const std::string description = r.text(Description, kTextChars).value_or("");
        bool existed = false;
        putMovement(sql, "movement:" + doc, carino, date, due, kind, 0, doc, description, debit, credit, existed);
        result.outcome = existed ? LineOutcome::Updated : LineOutcome::Inserted;
        return result;
    }
};

ErpImporter::ErpImporter(soci::session& sql, RecordKind kind, ImportOptions options)
    : sql_(&sql), kind_(kind), options_(std::move(options))
{
    if (kind == RecordKind::Stock) stock_ = std::make_unique<Stock>(sql);
    else if (kind == RecordKind::Customers) customers_ = std::make_unique<Customers>();
    else accounts_ = std::make_unique<Accounts>();
    if (!options_.amountColumns) seenAmounts_ = std::make_unique<AmountColumns>();
}

ErpImporter::~ErpImporter() = default;

void ErpImporter::rebind(soci::session& sql)
{
    if (&sql == sql_) return;
    sql_ = &sql;
    // Its statements were prepared on the former connection.
    if (stock_) stock_ = std::make_unique<Stock>(sql);
}

LineResult ErpImporter::apply(const json::object& record)
{
    if (seenAmounts_) seenAmounts_->note(record);
    const RecordRules rules{options_.refuseUnknownFields, options_.fileColumns,
                            seenAmounts_ ? seenAmounts_.get() : options_.amountColumns};
    try {
        switch (kind_) {
        case RecordKind::Stock: return stock_->apply(*sql_, record, rules, options_);
        case RecordKind::Customers: return customers_->apply(*sql_, record, rules);
        case RecordKind::Invoices: return accounts_->invoice(*sql_, record, rules);
        case RecordKind::Collections: return accounts_->collection(*sql_, record, rules);
        case RecordKind::Movements: return accounts_->movement(*sql_, record, rules);
        }
    } catch (const RecordRefused& e) {
        LineResult result;
        result.outcome = LineOutcome::Refused;
        result.code = e.code;
        result.message = e.what();
        // The key, where it could be read, tells the integrator which record it was.
        for (const char* name : {"code", "documentNo", "KOD", "CARIKOD", "EVRAKNO"})
            if (const auto* v = record.if_contains(name); v && v->is_string()) {
                result.key = std::string(v->get_string()).substr(0, 100);
                break;
            }
        return result;
    }
    return {};
}

namespace {
constexpr const char* kPriceJumpSetting = "fiyat_sicrama_kati";
}

double storedPriceJumpFactor(soci::session& sql)
{
    const std::string name = kPriceJumpSetting;
    std::string value;
    sql << "SELECT value FROM settings WHERE name = :n", soci::into(value), soci::use(name);
    if (!sql.got_data()) return kDefaultPriceJumpFactor;
    const auto read = domain::readAmountText(value);
    return read && read->value >= 0 ? read->value : kDefaultPriceJumpFactor;
}

void storePriceJumpFactor(soci::session& sql, double factor)
{
    const std::string name = kPriceJumpSetting, value = domain::turkishNumber(factor);
    sql << "INSERT INTO settings (name, value) VALUES (:n, :v)"
           " ON CONFLICT(name) DO UPDATE SET value = excluded.value, updated_at = CURRENT_TIMESTAMP",
        soci::use(name), soci::use(value);
}

} // namespace durnak::server::erp
