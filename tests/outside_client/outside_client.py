#!/usr/bin/env python3
"""A client of durnak-server written from docs/protocol.md alone (Python 3, standard library).

It makes a throw-away demo database and a self-signed certificate with durnak-admin, starts
the real server with TLS on a free loopback port, and then, over TLS checked against that
certificate, as a customer user would: signs in, searches, fills the basket,
orders and reads the order back, checking what the document promises on the way (money
rules, search rules, limits, errors). Exit code 0 when every check held.

    outside_client.py --server build/appserver/durnak-server --admin build/appserver/durnak-admin
"""

import argparse
import decimal
import json
import os
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import uuid

COMPUTER_ID = "OUTSIDE-CLIENT-0001"
USER, PASSWORD = "DEMO", "DEMO"  # the demo customer user of customer 1001
NO_SESSION = "Oturum açılmamış ya da oturumun süresi dolmuş. Lütfen programı yeniden başlatıp giriş yapınız."


class ServerError(Exception):
    """An error envelope: its message is the user's text."""


class Closed(Exception):
    """The server closed the connection."""


# --- frames, envelopes, values -----------------------------------------------------------

# The server's certificate is the one trust anchor; set by main() once the server runs.
TLS = None


class Connection:
    def __init__(self, port, timeout=30):
        sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.sock = TLS.wrap_socket(sock, server_hostname="localhost") if TLS else sock

    def close(self):
        self.sock.close()

    def _exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise Closed("connection closed")
            data += chunk
        return data

    def send_frame(self, payload):
        self.sock.sendall(struct.pack(">I", len(payload)) + payload)

    def send(self, envelope):
        self.send_frame(json.dumps(envelope, ensure_ascii=False).encode("utf-8"))

    def receive(self):
        """One message: the envelope and its attachment frames."""
        (length,) = struct.unpack(">I", self._exactly(4))
        envelope = json.loads(self._exactly(length).decode("utf-8"))
        attachments = []
        for _ in range(envelope.get("attachments", 0)):
            (n,) = struct.unpack(">I", self._exactly(4))
            attachments.append(self._exactly(n))
        return envelope, attachments

    def hello(self, **fields):
        self.send(dict({"op": "hello", "protocol": 1}, **fields))
        welcome, _ = self.receive()
        if welcome["op"] == "error":
            raise ServerError(welcome["message"])
        assert welcome["op"] == "welcome", welcome
        return welcome

    def call(self, method, params, **extra):
        envelope = {"op": "call", "command": "TServerMethods1." + method, "params": params}
        envelope.update(extra)
        self.send(envelope)
        answer, attachments = self.receive()
        if answer["op"] == "error":
            raise ServerError(answer["message"])
        assert answer["op"] == "result", answer
        values = [decode(v, attachments) for v in answer["values"]]
        assert len(values) == len(params) + 1, (method, answer)
        return values


def decode(value, attachments):
    """A wire value as Python: tables as lists of dicts by column name, records as their fields."""
    if value is None:
        return None
    (kind, body), = value.items()
    if kind in ("table", "datapacket"):
        names = [c["name"] for c in body["columns"]]
        return {"columns": body["columns"], "rows": [dict(zip(names, row)) for row in body["rows"]]}
    if kind == "record":
        return body["fields"]
    if kind == "stream":
        data = attachments[body["frame"]]
        assert len(data) == body["length"]
        return data
    return body


def i32(n):
    return {"int32": n}


def dbl(x):
    return {"double": x}


def text(s):
    return {"string": s}


def session_record(carino):
    return {"record": {"type": "baglantiu.TSonucBilgisi", "id": 1, "fields": {"FCARINO": carino}}}


def money(x):
    """Rounds as the server does: two decimals, halves away from zero, on the 15-digit decimal."""
    d = decimal.Decimal(format(x, ".15g"))
    return float(d.quantize(decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_UP))


def net_unit(price, rates):
    for r in rates:
        price *= 1 - r / 100
    return money(price)


def expect_error(action, fragment):
    try:
        action()
    except ServerError as e:
        assert fragment in str(e), "expected %r in %r" % (fragment, str(e))
        return str(e)
    raise AssertionError("expected the error %r" % fragment)


def expect_closing_error(port, frames, fragment):
    """Sends raw frames on a new connection; the server answers an error and closes."""
    c = Connection(port)
    try:
        for f in frames:
            c.send_frame(f)
        messages = []
        try:
            while True:
                messages.append(c.receive()[0])
        except (Closed, ConnectionResetError):
            pass
        errors = [m["message"] for m in messages if m["op"] == "error"]
        assert errors and fragment in errors[-1], "expected %r, got %r" % (fragment, messages)
    finally:
        c.close()


# --- the demo server ----------------------------------------------------------------------

DEMO_SETUP = (["init"], ["seed", "--items", "400"], ["bind-workstation", "--user", USER, "--computer-id", COMPUTER_ID])


class DemoServer:
    """The real server on a throw-away database prepared by `setup`: durnak-admin commands, or
    functions given the database's path."""

    def __init__(self, server_binary, admin_binary, setup=DEMO_SETUP):
        self.dir = tempfile.mkdtemp(prefix="durnak-outside-")
        self.db = os.path.join(self.dir, "demo.db")
        self.admin_binary = admin_binary
        for step in setup:
            if callable(step):
                step(self.db)
            else:
                self.admin(*step)
        tls_dir = os.path.join(self.dir, "tls")
        made = subprocess.run([admin_binary, "tls-cert", "create", "--out", tls_dir, "--host", "localhost"],
                              capture_output=True, text=True)
        if made.returncode != 0:
            raise RuntimeError("durnak-admin tls-cert failed:\n%s%s" % (made.stdout, made.stderr))
        self.certificate = os.path.join(tls_dir, "sunucu.crt")
        self.log = open(os.path.join(self.dir, "server.log"), "w+")
        self.process = subprocess.Popen(
            [server_binary, "--address", "127.0.0.1", "--port", "0", "--web-port", "0", "--db", self.db,
             "--tls-cert", self.certificate, "--tls-key", os.path.join(tls_dir, "sunucu.key")],
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.port = self.web_port = None
        deadline = time.time() + 30
        while (self.port is None or self.web_port is None) and time.time() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            if line.startswith("listening on "):
                self.port = int(line.split()[-1])
            elif line.startswith("web listening on "):
                self.web_port = int(line.split()[-1])
        if self.port is None:
            self.stop()
            raise RuntimeError("the server did not start")

    def admin(self, *args):
        """Runs a durnak-admin command on this database; its output."""
        made = subprocess.run([self.admin_binary, "--db", self.db] + list(args), capture_output=True, text=True)
        if made.returncode != 0:
            raise RuntimeError("durnak-admin %s failed:\n%s%s" % (" ".join(args), made.stdout, made.stderr))
        return made.stdout

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


# --- the walk -----------------------------------------------------------------------------

def check_plain_refused(port):
    """A client speaking without TLS gets no answer: the server ends the connection."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=30)
    try:
        payload = json.dumps({"op": "hello", "protocol": 1}).encode("utf-8")
        sock.sendall(struct.pack(">I", len(payload)) + payload)
        try:
            answer = sock.recv(4096)
        except ConnectionResetError:
            answer = b""
        assert b"welcome" not in answer and b"hello" not in answer, answer
    finally:
        sock.close()


def sign_in(port):
    c = Connection(port)
    welcome = c.hello(computerId=COMPUTER_ID, user=USER, password=PASSWORD)
    assert welcome["session"] is True and len(welcome["token"]) == 64, welcome
    account = c.call("BuyukGetir", [text(COMPUTER_ID)])[-1]
    c.close()
    assert account["FADI"] == USER and account["FAKTIF"] == 1, account
    return welcome["token"], account


def connect(port, token):
    """A later connection: token and computer ID only."""
    c = Connection(port)
    welcome = c.hello(token=token, computerId=COMPUTER_ID)
    assert welcome["session"] is True and "token" not in welcome, welcome
    return c


def check_greeting_errors(port):
    expect_closing_error(port, [b'{"op":"call","command":"TServerMethods1.EchoString","params":[]}'],
                         "Bağlantının ilk mesajı 'hello' olmalı.")
    expect_closing_error(port, [b'{"op":"hello","protocol":"1"}'], "Mesaj alanı eksik ya da sayı değil: protocol")
    expect_closing_error(port, [b'{"op":"hello","protocol":2}'], "Desteklenmeyen protokol sürümü")
    hello = b'{"op":"hello","protocol":1}'
    expect_closing_error(port, [hello, hello], "Beklenmeyen mesaj: 'hello'.")
    expect_closing_error(port, [hello, b'{"op":"yok"}'], "Beklenmeyen mesaj: 'yok'.")
    expect_closing_error(port, [hello, b'{"op":'], "Bozuk JSON mesajı")

    c = Connection(port)
    welcome = c.hello(computerId=COMPUTER_ID, user=USER, password="YANLIS")
    assert welcome["session"] is False
    assert c.call("EchoString", [text("merhaba")])[-1] == "merhaba"
    expect_error(lambda: c.call("SepetVer2", [i32(1001)]), NO_SESSION)
    c.close()


def check_call_errors(c):
    expect_error(lambda: c.call("StokAra", [text("x"), text("1001"), i32(3)]), "Bu işlem sunucuda tanımlı değil: StokAra")
    expect_error(lambda: c.call("Yok", []), "Sunucuda böyle bir işlem yok: TServerMethods1.Yok")
    expect_error(lambda: c.call("SepetVer2", [i32(1001), i32(1)]), "SepetVer2: 1 parametre bekleniyordu, 2 geldi")
    expect_error(lambda: c.call("SepetSatirSil", [session_record(1001), text("1"), text("")]),
                 "satirno parametresi int32 olmalı, string geldi")
    expect_error(lambda: c.call("ResimVer5", [i32(1), {"int64": 0}]), "çıkış parametresi boy boş gönderilmeli")
    expect_error(lambda: c.call("SepetVer2", [i32(1002)]), "Bu cari için işlem yetkiniz yok: 1002")
    # The connection is still usable after errors of calls.
    assert c.call("ReverseString", [text("abç")])[-1] == "çba"


def check_push(port, token):
    c = Connection(port)
    c.hello(token=token, computerId=COMPUTER_ID)
    c.send({"op": "register", "channel": "DurnakOto", "managerId": "DurnakOtoId", "callback": "DurnakOto"})
    assert c.receive()[0] == {"op": "ack", "value": True}
    c.send({"op": "ping"})
    assert c.receive()[0]["op"] == "pong"
    c.send({"op": "call", "command": "TServerMethods1.EchoString", "params": [text("x")]})
    answer = c.receive()[0]
    assert answer == {"op": "error", "message": "Bildirim bağlantısında işlem çağrılamaz."}, answer
    c.send({"op": "ping"})
    assert c.receive()[0]["op"] == "pong"
    c.close()


def search(c, carino, words):
    return c.call("StokAraGetir", [text(words), session_record(carino)])[-1]


def check_search(c, carino):
    found = search(c, carino, "fren")
    rows = found["rows"]
    assert 0 < len(rows) <= 500, len(rows)
    types = {col["name"]: col["type"] for col in found["columns"]}
    assert types["STOK_STOKNO"] == "int32" and types["FIYAT"] == "float64", types
    # A code written with other punctuation and case finds the same item first.
    item = next(r for r in rows if len(r["FINISHKOD"]) >= 6)
    code = item["FINISHKOD"]
    spaced = " ".join(ch for ch in code.lower() if ch.isalnum())
    assert search(c, carino, spaced)["rows"][0]["STOK_STOKNO"] == item["STOK_STOKNO"]
    assert search(c, carino, "-".join(code))["rows"][0]["STOK_STOKNO"] == item["STOK_STOKNO"]
    # Turkish folding and punctuation as word break: the words of a name in lower case with
    # Turkish letters, joined by punctuation, still find the item.
    named = next(r for r in rows if len(r["ADI"].split()) >= 2)
    lowered = "-".join(named["ADI"].replace("I", "ı").lower().split())
    assert named["STOK_STOKNO"] in [r["STOK_STOKNO"] for r in search(c, carino, lowered)["rows"]], lowered
    assert search(c, carino, "")["rows"] == []
    assert search(c, carino, " -.,")["rows"] == []
    expect_error(lambda: search(c, carino, "a" * 201), "Metin çok uzun (en çok 200 bayt).")
    assert len(search(c, carino, "a")["rows"]) <= 500
    return rows


def check_prices(rows):
    for r in rows:
        rates = [r["IND1"], r["IND2"], r["IND3"], r["IND4"]]
        if r["K"] == 1:
            assert r["FIYAT"] == r["KAMPFIYAT"] and rates == [0, 0, 0, 0], r
        else:
            assert r["FIYAT"] == r["LISTEFIYAT1"], r
        assert r["NETFIYAT"] == net_unit(r["FIYAT"], rates), r
        assert r["KDVDAHIL"] == money(r["NETFIYAT"] * (1 + r["KDV"] / 100)), r


def add(c, carino, stokno, qty, price=0.0):
    params = [session_record(carino), i32(carino), i32(stokno), text(""), text(""), dbl(qty), dbl(0), dbl(price),
              dbl(0), i32(0), i32(0), dbl(0), dbl(0), dbl(0)]
    return c.call("SepetEkle2", params)[-1]


def basket(c, carino):
    return c.call("SepetVer2", [i32(carino)])[-1]["rows"]


def check_line_amounts(line):
    rates = [line["INDIRIMORANI%d" % i] for i in range(1, 5)]
    unit_net = net_unit(line["BIRIMFIYAT"], rates)
    assert line["NETBIRIMFIYAT"] == unit_net, line
    assert line["TUTAR"] == money(line["MIKTAR"] * line["BIRIMFIYAT"]), line
    assert line["NETTUTAR"] == money(line["MIKTAR"] * unit_net), line
    assert line["INDIRIMTUTAR"] == money(line["TUTAR"] - line["NETTUTAR"]), line
    assert line["VERGITUTARI"] == money(line["NETTUTAR"] * line["KDV"] / 100), line


def fill_basket(c, carino, rows):
    c.call("SepetHepsiniSil", [session_record(carino)])
    ordinary = next(r for r in rows if r["K"] == 0 and r["IND1"] > 0)
    other = next(r for r in rows if r["STOK_STOKNO"] != ordinary["STOK_STOKNO"])
    # The price the client sends is ignored; adding the item again adds to its line.
    assert add(c, carino, ordinary["STOK_STOKNO"], 3, price=0.01) == 1
    assert add(c, carino, ordinary["STOK_STOKNO"], 2) == 1
    assert add(c, carino, other["STOK_STOKNO"], 1) == 1
    expect_error(lambda: add(c, carino, other["STOK_STOKNO"], 0), "Geçersiz miktar")
    expect_error(lambda: add(c, carino, other["STOK_STOKNO"], 100001), "Geçersiz miktar")
    lines = basket(c, carino)
    assert len(lines) == 2, lines
    line = next(l for l in lines if l["STOKNO"] == ordinary["STOK_STOKNO"])
    assert line["MIKTAR"] == 5 and line["BIRIMFIYAT"] == ordinary["FIYAT"] and line["SEC"] == 1, line
    for l in lines:
        check_line_amounts(l)
    # Only ticked lines are ordered: the second line stays in the basket.
    extra = next(l for l in lines if l["STOKNO"] == other["STOK_STOKNO"])
    c.call("SepetSecimGuncelle", [i32(extra["SIRANO"]), i32(0)])
    return line, extra


def order(c, carino, note):
    delivery = c.call("TeslimVer", [])[-1]["rows"][0]["ID"]
    kinds = c.call("KargoVer", [])[-1]["rows"]
    firm, kind = 0, kinds[0]["ID"]
    for k in kinds:
        firms = c.call("KargolarVer", [i32(k["ID"])])[-1]["rows"]
        if firms:
            kind, firm = k["ID"], firms[0]["SIRANO"]
            break
    params = [session_record(carino), i32(carino), i32(delivery), i32(kind), text(note), i32(0), i32(firm)]
    key = uuid.uuid4().hex
    assert c.call("SiparisKaydet", params, retryKey=key)[-1] is True
    return params, key


def read_back(c, carino, line, note):
    orders = c.call("OncekiSiparisler", [i32(carino)])[-1]["rows"]
    newest = orders[0]
    assert newest["DURUM"] == "Alındı", newest
    number = newest["IDNO"]
    lines = c.call("SiparisAyrintisi2", [i32(carino), i32(number)])[-1]["rows"]
    assert [l["STOKNO"] for l in lines] == [line["STOKNO"]], lines
    ordered = lines[0]
    assert ordered["MIKTAR"] == 5 and ordered["NETTUTAR"] == line["NETTUTAR"], ordered
    assert ordered["KALAN"] == 5, ordered
    footer = c.call("SiparisAytintisiDip", [i32(0), i32(number)])[-1]
    assert footer["FSizinMesaj"] == note and footer["FDurumu"] == "Alındı", footer
    assert newest["NETTUTAR"] == line["NETTUTAR"] and newest["VERGI"] == line["VERGITUTARI"], newest
    return number, ordered, len(orders)


def check_balance(c, carino, ordered):
    record = session_record(carino)
    # The order line's number, not the order's.
    c.call("BakiyeDegistir", [record, i32(0), i32(0), i32(ordered["SIRANO"]), dbl(0), dbl(2), text("")])
    open_lines = c.call("BakiyelerVer2", [i32(carino)])[-1]["rows"]
    assert next(l for l in open_lines if l["SIRANO"] == ordered["SIRANO"])["KALAN"] == 2
    expect_error(lambda: c.call("BakiyeDegistir", [record, i32(0), i32(0), i32(ordered["SIRANO"]), dbl(0), dbl(6),
                                                   text("")]), "Geçersiz bakiye")
    expect_error(lambda: c.call("BakiyeFiyatDegistir", [record, i32(0), i32(0), i32(ordered["SIRANO"]), dbl(0),
                                                        dbl(0), text(""), dbl(1), dbl(0)]),
                 "yalnızca satış temsilcileri")


def trust(certificate):
    """Makes the server's certificate the one trust anchor of every later connection."""
    global TLS
    TLS = ssl.create_default_context(cafile=certificate)
    TLS.minimum_version = ssl.TLSVersion.TLSv1_2


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--admin", required=True)
    args = parser.parse_args()
    server = DemoServer(args.server, args.admin)
    trust(server.certificate)
    try:
        port = server.port
        check_plain_refused(port)
        check_greeting_errors(port)
        token, account = sign_in(port)
        carino = account["FCARINO"]
        assert carino == 1001 and account["FMusteriTipi"] == 3, account
        check_push(port, token)

        c = connect(port, token)
        check_call_errors(c)
        rows = check_search(c, carino)
        check_prices(rows)
        line, extra = fill_basket(c, carino, rows)
        c.close()

        c = connect(port, token)
        note = "Dışarıdan istemci: öğleden önce lütfen"
        params, key = order(c, carino, note)
        left = basket(c, carino)
        assert [l["SIRANO"] for l in left] == [extra["SIRANO"]], left
        number, ordered, count = read_back(c, carino, line, note)
        # A repeat of the same order with its key answers the first outcome and stores nothing twice.
        repeat = c.call("SiparisKaydet", params, retryKey=key)[-1]
        assert repeat is True, repeat
        assert len(c.call("OncekiSiparisler", [i32(carino)])[-1]["rows"]) == count
        check_balance(c, carino, ordered)
        c.call("CikisGonder", [None])
        c.close()

        ended = Connection(port)
        assert ended.hello(token=token, computerId=COMPUTER_ID)["session"] is False
        ended.close()
        print("outside client: signed in, searched, filled the basket, ordered %d and read it back "
              "(repeat with retryKey answered %s)" % (number, repeat))
        return 0
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(main())
