#!/usr/bin/env python3
"""A day of a dealer between its ERP and the desktop client, against the real durnak-server.

The ERP side speaks the HTTP API of /api/v1/ with keys made by durnak-admin: it loads the
catalogue and the customer cards in the morning, takes the orders from the orders feed,
reports their progress (approved, partly prepared, prepared), and posts the invoice and the
collection. The desktop side makes the wire calls of the desktop program (through the protocol
client of tests/outside_client): it signs in as the customer's user, orders imported items, and
at the end of the day reads back what its windows show: the previous orders with their status,
the open balances and the account statement. Exit code 0 when every check held.

    erp_simulator.py --server build/appserver/durnak-server --admin build/appserver/durnak-admin
"""

import argparse
import http.client
import json
import os
import sys
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "outside_client"))
import outside_client as wire  # noqa: E402

COMPUTER_ID = "ERP-SIM-DESKTOP-0001"
# In capitals, as the sign-in window types them (durnak-admin stores them so).
USER, PASSWORD = "YILDIZ", "YILDIZ.2026"
CUSTOMER_CODE = "120.01.007"
TODAY = "2026-12-14"

CATALOGUE = [
    {"code": "FR-1001", "name": "FREN BALATASI ÖN", "brand": "RENAULT", "model": "CLIO IV", "mainGroup": "FREN",
     "oem": ["7701208174"], "barcode": "8690000100011", "listPrice": 480, "vat": 20, "durum": 1},
    {"code": "YG-2002", "name": "YAĞ FİLTRESİ", "brand": "FIAT", "model": "EGEA", "mainGroup": "FİLTRE",
     "listPrice": 95.5, "campaignPrice": 79.9, "isCampaign": True, "vat": 20, "durum": 1},
    {"code": "DS-3003", "name": "DEBRİYAJ SETİ", "brand": "FORD", "model": "FOCUS", "mainGroup": "DEBRİYAJ",
     "listPrice": 3250, "vat": 20, "durum": 0},
]
CUSTOMERS = [
    {"code": CUSTOMER_CODE, "name": "YILDIZ OTO YEDEK PARÇA", "city": "KONYA", "representative": "MEHMET KARA",
     "discount1": 10, "discount2": 5, "paymentDays": 30, "creditLimit": 50000, "overLimit": "warn"},
    {"code": "120.01.008", "name": "GÜNEŞ OTOMOTİV", "city": "ANKARA", "discount1": 15},
]


# The dealer's delivery modes and cargo firms, set up as after a real installation.
DELIVERY_CHOICES = (
    ["shipping", "add-mode", "--name", "Gel Al"],
    ["shipping", "add-mode", "--name", "Kargo ile"],
    ["shipping", "add-kind", "--name", "Anlaşmalı Kargo"],
    ["shipping", "add-firm", "--kind", "1", "--name", "Hızlı Kargo"],
)


class ApiError(AssertionError):
    pass


class Erp:
    """The dealer's ERP: one API key per job, as an integrator would set it up."""

    def __init__(self, port, keys):
        self.port = port
        self.keys = keys

    def request(self, method, path, key, body=None, content_type="application/json", expect=200, headers=None):
        connection = http.client.HTTPSConnection("localhost", self.port, context=wire.TLS, timeout=30)
        sent = {"Authorization": "Bearer " + self.keys[key]}
        sent.update(headers or {})
        if body is not None:
            sent["Content-Type"] = content_type
            if not isinstance(body, bytes):
                body = json.dumps(body, ensure_ascii=False).encode("utf-8")
        try:
            connection.request(method, "/api/v1" + path, body=body, headers=sent)
            answer = connection.getresponse()
            data = answer.read()
        finally:
            connection.close()
        if answer.status != expect:
            raise ApiError("%s %s answered %d (expected %d): %s" % (method, path, answer.status, expect,
                                                                    data.decode("utf-8", "replace")))
        return json.loads(data) if data else None

    def load(self, kind, records, key, ndjson=False):
        if ndjson:
            body = "".join(json.dumps(r, ensure_ascii=False) + "\n" for r in records).encode("utf-8")
            result = self.request("POST", "/" + kind, key, body, "application/x-ndjson")
        else:
            result = self.request("POST", "/" + kind, key, records)
        assert result["refused"] == 0 and result["stored"] == len(records), \
            "the %s import refused lines: %s" % (kind, json.dumps(result, ensure_ascii=False))
        return result


class OrdersFeed:
    """Polls the orders feed with its cursor and checks it never repeats or skips an order."""

    def __init__(self, erp):
        self.erp = erp
        self.cursor = "0"
        self.seen = []

    def poll(self):
        received = []
        while True:
            page = self.erp.request("GET", "/orders?after=%s&limit=1" % self.cursor, "reader")
            ids = [o["id"] for o in page["orders"]]
            assert not set(ids) & set(self.seen), "the feed repeated orders %s (seen %s)" % (ids, self.seen)
            assert ids == sorted(ids), "the feed's page is out of order: %s" % ids
            if self.seen and ids:
                assert ids[0] > self.seen[-1], "the feed went back from %d to %d" % (self.seen[-1], ids[0])
            if not page["orders"]:
                assert page["cursor"] == self.cursor, "an empty page moved the cursor: %s" % page
                assert page["hasMore"] is False, page
                return received
            self.seen += ids
            received += page["orders"]
            self.cursor = page["cursor"]


def check_key_scopes(erp):
    """Each key does only its job: the catalogue key cannot read orders, a wrong key is refused."""
    refused = erp.request("GET", "/orders", "catalogue", expect=403)
    assert refused["error"]["code"] == "insufficient_scope", refused
    erp.keys["bogus"] = "drk_" + "0" * 40
    refused = erp.request("GET", "/orders", "bogus", expect=401)
    assert refused["error"]["code"] == "invalid_key", refused


def make_key(server, name, scope):
    printed = server.admin("api-key", "create", "--name", name, "--scope", scope)
    keys = [word for word in printed.split() if word.startswith("drk_")]
    assert len(keys) == 1, "api-key create printed no single key:\n" + printed
    return keys[0]


def customer_number(server, code):
    for line in server.admin("customers").splitlines():
        if code in line.split():
            return int(line.split()[0])
    raise AssertionError("durnak-admin customers does not list %s" % code)


def morning(server, erp):
    """The ERP loads the catalogue (NDJSON) and the customer cards (JSON array); a repeat changes nothing."""
    first = erp.load("stock", CATALOGUE, "catalogue", ndjson=True)
    assert first["inserted"] == 3, first
    again = erp.load("stock", CATALOGUE, "catalogue")
    assert again["inserted"] == 0 and again["updated"] == 3, again
    erp.load("customers", CUSTOMERS, "customers")
    carino = customer_number(server, CUSTOMER_CODE)
    server.admin("add-user", "--username", USER, "--password", PASSWORD, "--type", "3", "--carino", str(carino))
    server.admin("bind-workstation", "--user", USER, "--computer-id", COMPUTER_ID)
    return carino


def desktop_sign_in(port):
    c = wire.Connection(port)
    welcome = c.hello(computerId=COMPUTER_ID, user=USER, password=PASSWORD)
    assert welcome["session"] is True, "the customer user could not sign in: %s" % welcome
    account = c.call("BuyukGetir", [wire.text(COMPUTER_ID)])[-1]
    assert account["FADI"] == USER and account["Fcarikod"] == CUSTOMER_CODE, account
    return c, account["FCARINO"]


def find(c, carino, code):
    rows = wire.search(c, carino, code)["rows"]
    found = [r for r in rows if r["FINISHKOD"] == code]
    assert found, "the desktop search does not find the imported item %s: %s" % (code, rows)
    return found[0]


def credit(c, carino):
    """The credit state the basket tab shows; the limit is the one the ERP sent with the customer card."""
    state = c.call("CariKrediDurumu", [wire.i32(carino)])[-1]["rows"][0]
    assert state["KREDILIMITI"] == 50000 and state["ASIM"] == "UYAR", "the imported credit terms: %s" % state
    assert state["KALANKREDI"] == wire.money(50000 - state["BAKIYE"] - state["SEPETTUTARI"]), state
    return state


def desktop_order(c, carino):
    """Searches the imported items as the stock window does, fills the basket and sends the order."""
    pads, filters, clutch = (find(c, carino, item["code"]) for item in CATALOGUE)
    assert pads["DURUM"] == 1 and clutch["DURUM"] == 0, "the stock states of the import: %s / %s" % (pads, clutch)
    assert pads["FIYAT"] == 480 and [pads["IND1"], pads["IND2"]] == [10, 5], \
        "the imported price and discounts do not reach the stock list: %s" % pads
    assert pads["NETFIYAT"] == wire.net_unit(480, [10, 5]), pads
    assert filters["K"] == 1 and filters["FIYAT"] == 79.9 and filters["IND1"] == 0, filters
    c.call("SepetHepsiniSil", [wire.session_record(carino)])
    assert wire.add(c, carino, pads["STOK_STOKNO"], 10) == 1
    assert wire.add(c, carino, filters["STOK_STOKNO"], 4) == 1
    lines = wire.basket(c, carino)
    assert sorted(l["STOKNO"] for l in lines) == sorted([pads["STOK_STOKNO"], filters["STOK_STOKNO"]]), lines
    for line in lines:
        wire.check_line_amounts(line)
    state = credit(c, carino)
    basket_total = wire.money(sum(l["NETTUTAR"] + l["VERGITUTARI"] for l in lines))
    assert state["BAKIYE"] == 0 and state["SEPETTUTARI"] == basket_total and state["UYARI"] == "", state
    wire.order(c, carino, "Akşama kadar kargoya verilsin")
    assert wire.basket(c, carino) == [], "the ordered lines stayed in the basket"
    return {l["STOKNO"]: l for l in lines}


def receive_order(feed, carino, basket):
    orders = feed.poll()
    assert len(orders) == 1, "the ERP expected the one order of the day, got %s" % [o["id"] for o in orders]
    order = orders[0]
    assert order["customer"]["carino"] == carino and order["customer"]["code"] == CUSTOMER_CODE, order["customer"]
    assert order["statusName"] == "Alındı" and order["note"] == "Akşama kadar kargoya verilsin", order
    assert order["delivery"]["name"] == "Gel Al" and order["cargoFirm"]["name"] == "Hızlı Kargo", \
        "the feed's delivery choices: %s / %s" % (order["delivery"], order["cargoFirm"])
    by_item = {l["stokno"]: l for l in order["lines"]}
    assert sorted(by_item) == sorted(basket), "the feed's lines %s are not the basket's %s" % (by_item, basket)
    for stokno, line in basket.items():
        fed = by_item[stokno]
        assert fed["qty"] == line["MIKTAR"] and fed["net"] == line["NETTUTAR"], (fed, line)
    assert feed.poll() == [], "a second poll of the feed gave the order again"
    return order


def progress(erp, order_id, body, key=None):
    stored = erp.request("POST", "/orders/%d/progress" % order_id, "writer", body,
                         headers={"Idempotency-Key": key or uuid.uuid4().hex})
    assert stored["statusName"] == body["status"], "the order's state after %s: %s" % (body, stored["statusName"])
    return {l["lineId"]: l for l in stored["lines"]}


def work_the_order(erp, order, pads_no, filters_no):
    """Approved, then 6 of 10 pads and all filters prepared, then the rest of the pads."""
    ids = {l["stokno"]: l["lineId"] for l in order["lines"]}
    approval = uuid.uuid4().hex
    progress(erp, order["id"], {"status": "Onaylandı"}, approval)
    lines = progress(erp, order["id"], {"status": "Parçalı Hazırlandı", "lines": [
        {"lineId": ids[pads_no], "deliveredQty": 6}, {"lineId": ids[filters_no], "deliveredQty": 4}]})
    assert lines[ids[pads_no]]["deliveredQty"] == 6 and lines[ids[pads_no]]["balanceQty"] == 4, lines
    assert lines[ids[filters_no]]["balanceQty"] == 0, lines
    # Reporting more than was ordered is refused and changes nothing.
    refused = erp.request("POST", "/orders/%d/progress" % order["id"], "writer",
                          {"status": "Hazırlandı", "lines": [{"lineId": ids[pads_no], "deliveredQty": 11}]},
                          expect=422)
    assert refused["error"]["code"] == "quantity_exceeds_ordered", refused
    # The ERP sends the approval again after a lost answer: its kept answer, the state stays.
    progress(erp, order["id"], {"status": "Onaylandı"}, approval)
    return ids


def desktop_midday(c, carino, order_id, pads_no):
    """The previous-orders and balances windows show the partial delivery."""
    orders = c.call("OncekiSiparisler", [wire.i32(carino)])[-1]["rows"]
    assert [(o["IDNO"], o["DURUM"]) for o in orders] == [(order_id, "Parçalı Hazırlandı")], \
        "previous orders after the partial delivery: %s" % orders
    open_lines = c.call("BakiyelerVer2", [wire.i32(carino)])[-1]["rows"]
    assert [(l["STOKNO"], l["MIKTAR"], l["TESLIMEDILEN"], l["KALAN"]) for l in open_lines] == [(pads_no, 10, 6, 4)], \
        "open balances after the partial delivery: %s" % open_lines
    detail = c.call("SiparisAyrintisi2", [wire.i32(carino), wire.i32(order_id)])[-1]["rows"]
    assert {l["STOKNO"]: (l["TESLIMEDILEN"], l["KALAN"]) for l in detail}[pads_no] == (6, 4), detail


def evening_accounts(erp, order, basket):
    """The invoice of the order and the customer's collection, each posted twice (the same state)."""
    codes = {l["stokno"]: l["code"] for l in order["lines"]}
    lines = [{"code": codes[l["STOKNO"]], "qty": l["MIKTAR"],
              "unitPrice": l["BIRIMFIYAT"], "discountRate": l["INDIRIMORANI1"], "discount2": l["INDIRIMORANI2"],
              "vat": l["KDV"]} for l in basket.values()]
    invoice = {"documentNo": "YLD2026000123", "customerCode": CUSTOMER_CODE, "date": TODAY, "dueOn": "2027-01-13",
               "orderId": order["id"], "lines": lines}
    collection = {"documentNo": "THS-0457", "customerCode": CUSTOMER_CODE, "date": TODAY, "amount": 2500,
                  "method": "Havale", "bank": "Ziraat Bankası", "description": "Havale ile ödeme"}
    for _ in range(2):
        erp.load("invoices", [invoice], "accounts")
        erp.load("collections", [collection], "accounts")
    total = wire.money(sum(l["NETTUTAR"] + l["VERGITUTARI"] for l in basket.values()))
    assert total == order["totals"]["total"], "the invoice's total %s is not the order's %s" % (total, order["totals"])
    return total


def back_in_stock(erp, c, carino):
    """The clutch set that was "Yok" arrives: the import names it, the stock list shows it."""
    result = erp.load("stock", [{"code": "DS-3003", "durum": 1}], "catalogue")
    assert result["nowAvailable"] == ["DS-3003"], "the import's now-available items: %s" % result
    assert find(c, carino, "DS-3003")["DURUM"] == 1


def desktop_evening(c, carino, order_id, invoice_total):
    orders = c.call("OncekiSiparisler", [wire.i32(carino)])[-1]["rows"]
    assert [(o["IDNO"], o["DURUM"]) for o in orders] == [(order_id, "Hazırlandı")], \
        "previous orders at the end of the day: %s" % orders
    open_lines = c.call("BakiyelerVer2", [wire.i32(carino)])[-1]["rows"]
    assert open_lines == [], "no balance stays open once all is delivered: %s" % open_lines
    statement = c.call("CariEkstreVer", [wire.i32(carino)])[-1]["rows"]
    rows = [(r["TURADI"], r["EVRAK"], r["BORC"], r["ALACAK"], r["BAKIYE"], r["D"]) for r in statement]
    balance = wire.money(invoice_total - 2500)
    expected = [("Satış Faturası", "YLD2026000123", wire.money(invoice_total), 0, wire.money(invoice_total), "B"),
                ("Tahsilat", "THS-0457", 0, 2500, balance, "B" if balance >= 0 else "A")]
    assert rows == expected, "the statement:\n  got      %s\n  expected %s" % (rows, expected)
    state = credit(c, carino)
    assert state["BAKIYE"] == balance and state["SEPETTUTARI"] == 0, "the credit after the day: %s" % state


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--admin", required=True)
    args = parser.parse_args()
    server = wire.DemoServer(args.server, args.admin, setup=(["init"],) + DELIVERY_CHOICES)
    wire.trust(server.certificate)
    try:
        assert server.web_port, "the server announced no web port"
        erp = Erp(server.web_port, {
            "catalogue": make_key(server, "ERP katalog", "catalogue:write"),
            "customers": make_key(server, "ERP cariler", "customers:write"),
            "accounts": make_key(server, "ERP muhasebe", "accounts:write"),
            "reader": make_key(server, "ERP sipariş okuma", "orders:read"),
            "writer": make_key(server, "ERP sipariş durumu", "orders:write"),
        })
        check_key_scopes(erp)
        feed = OrdersFeed(erp)
        assert feed.poll() == [], "the feed of a new database is not empty"

        carino = morning(server, erp)
        c, signed_in = desktop_sign_in(server.port)
        assert signed_in == carino, (signed_in, carino)
        basket = desktop_order(c, carino)
        pads_no = next(s for s, l in basket.items() if l["MIKTAR"] == 10)
        filters_no = next(s for s, l in basket.items() if l["MIKTAR"] == 4)

        order = receive_order(feed, carino, basket)
        ids = work_the_order(erp, order, pads_no, filters_no)
        desktop_midday(c, carino, order["id"], pads_no)

        lines = progress(erp, order["id"], {"status": "Hazırlandı", "lines": [{"lineId": ids[pads_no],
                                                                               "deliveredQty": 10}]})
        assert all(l["balanceQty"] == 0 for l in lines.values()), lines
        total = evening_accounts(erp, order, basket)
        back_in_stock(erp, c, carino)
        desktop_evening(c, carino, order["id"], total)
        c.close()
        print("erp simulator: order %d received once, approved, partly and fully prepared; invoice %.2f TL and "
              "collection 2500.00 TL on the statement" % (order["id"], total))
        return 0
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(main())
