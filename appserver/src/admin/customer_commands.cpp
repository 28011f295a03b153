// The dealer's customers (cari), their discounts and credit, and the sales representatives.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "admin/command.hpp"
#include "domain/amount_text.hpp"
#include "domain/pricing.hpp"
#include "durnak/protocol/pricing.hpp"
#include "store/customers.hpp"

namespace durnak::admin {

namespace {

using server::store::DiscountRates;

// "10,5" -> 10, 5, 0, 0
DiscountRates discounts(const std::string& text)
{
    DiscountRates d{};
    std::istringstream in(text);
    std::string part;
    for (std::size_t i = 0; std::getline(in, part, ','); ++i) {
        if (i >= 4) throw std::runtime_error("en çok dört iskonto");
        char* end = nullptr;
        d[i] = std::strtod(part.c_str(), &end);
        if (*end != '\0' || d[i] < 0 || d[i] > 100) throw std::runtime_error("iskonto 0-100 olmalı: " + part);
    }
    return d;
}

int customers(const Invocation& call)
{
    for (const auto& c : server::store::customers(call.sql())) {
        std::cout << c.carino << "  " << c.code << "  " << c.name << "  iskonto " << c.discounts[0] << "+"
                  << c.discounts[1] << "+" << c.discounts[2] << "+" << c.discounts[3] << "  temsilci " << c.rep;
        if (c.creditLimit)
            std::cout << "  kredi " << server::domain::formatMoney(*c.creditLimit) << " TL ("
                      << (c.overLimitPolicy == server::store::kRefuseOverLimit ? "reddet" : "uyar") << ")";
        std::cout << "\n";
    }
    return 0;
}

int addCustomer(const Invocation& call)
{
    const Arguments& args = call.args;
    server::store::NewCustomer customer;
    customer.carino = intNumber(args.need("carino"), "--carino");
    customer.code = args.need("code");
    customer.name = args.need("name");
    customer.city = args.get("city");
    customer.discounts = discounts(args.get("disc", "0"));
    customer.rep = args.has("rep") ? intNumber(args.need("rep"), "--rep") : 0;
    server::store::addCustomer(call.sql(), customer);
    return 0;
}

int setDiscounts(const Invocation& call)
{
    const int carino = intNumber(call.args.need("carino"), "--carino");
    if (!server::store::setDiscounts(call.sql(), carino, discounts(call.args.need("disc"))))
        throw std::runtime_error("cari yok: " + std::to_string(carino));
    return 0;
}

// "yok": no limit; otherwise the form the tool prints ("10.000,50"), read as the importers
// read amounts.
std::optional<double> creditLimit(const std::string& given)
{
    if (given == "yok") return std::nullopt;
    const auto reading = server::domain::readAmount(given, {});
    if (reading.verdict != server::domain::AmountReading::Read)
        throw std::runtime_error(server::domain::amountRefusal(reading, "--limit için verilen", given));
    if (reading.value < 0 || reading.value > 1e12)
        throw std::runtime_error("--limit 0 veya daha büyük bir tutar ya da yok olmalı: " + given);
    return protocol::roundMoney(reading.value);
}

// A customer's credit limit and, when given, what an order beyond it meets: "uyar" asks the
// user to confirm, "reddet" refuses it.
int setCredit(const Invocation& call)
{
    const Arguments& args = call.args;
    const int carino = intNumber(args.need("carino"), "--carino");
    const std::optional<double> limit = creditLimit(args.need("limit"));
    std::optional<std::string> policy;
    if (args.has("policy")) {
        const std::string p = args.need("policy");
        if (p == "uyar") policy = server::store::kWarnOverLimit;
        else if (p == "reddet") policy = server::store::kRefuseOverLimit;
        else throw std::runtime_error("--policy uyar veya reddet olmalı: " + p);
    }
    const auto stored = server::store::setCredit(call.sql(), carino, limit, policy);
    if (!stored) throw std::runtime_error("cari yok: " + std::to_string(carino));
    std::cout << carino << ": kredi limiti " << (limit ? server::domain::formatMoney(*limit) + " TL" : std::string("yok"))
              << ", aşan sipariş "
              << (*stored == server::store::kRefuseOverLimit ? "reddedilir" : "uyarı ile gönderilir") << "\n";
    return 0;
}

int addRep(const Invocation& call)
{
    const Arguments& args = call.args;
    server::store::addRep(call.sql(), {.id = intNumber(args.need("id"), "--id"),
                                       .name = args.need("name"),
                                       .email = args.get("email"),
                                       .phone = args.get("phone")});
    return 0;
}

} // namespace

Commands customerCommands()
{
    return {
        {.name = "customers",
         .usage = "  customers                             carileri listeler\n",
         .run = customers},
        {.name = "add-customer",
         .usage = "  add-customer --carino C --code K --name AD [--disc 10,5,0,0] [--rep R] [--city S]\n",
         .run = addCustomer},
        {.name = "set-discounts",
         .usage = "  set-discounts --carino C --disc 10,5,0,0\n",
         .run = setDiscounts},
        {.name = "set-credit",
         .usage = "  set-credit --carino C --limit TUTAR|yok [--policy uyar|reddet]\n"
                  "                                        kredi limiti (KDV dahil TL, 10.000,50 gibi) ve aşan siparişte\n"
                  "                                        ne olacağı\n",
         .run = setCredit},
        {.name = "add-rep",
         .usage = "  add-rep --id R --name AD [--email E] [--phone T]\n",
         .run = addRep},
    };
}

} // namespace durnak::admin
