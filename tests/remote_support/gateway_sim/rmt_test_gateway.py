#!/usr/bin/env python3
"""A small support gateway for the host's tests (standard library only).

Written from the protocol notes (remote_support/PROTOCOL.md), not from the
host's code. It prints "PORT <n>" once listening, then one line per request
("REQ HELLO", "REQ START", "REQ CALL <name>", "REQ STATUS <code>"), and
"HOSTING <user>" when a user starts hosting. Commands on
standard input: "expire" forgets every session, "drop" closes every open
connection, "join <owner> <group> <user>" and "leave ..." put a viewer into or
out of an owner's group (both are told), "quit" stops.
"""

import argparse
import http.server
import os
import socket
import sys
import threading
import time
import zlib
from urllib.parse import urlsplit

# ---- stream cipher -------------------------------------------------------


class Cipher:
    def __init__(self, key: bytes):
        self.key = bytes(key)
        run = sum(self.key)
        run = self._fold(run)
        self.initial = run + len(self.key)
        self.run = run
        self.mask = self._mask()
        self.pos = 0

    @staticmethod
    def _fold(v):
        v &= 0xFFFFFFFF
        signed = v - (1 << 32) if v & 0x80000000 else v
        if signed > 0xFFFF:
            v = (v & 0xFFFF) + (v >> 16)
        return v

    def _mask(self):
        m = (self.run & 0xFF) ^ ((self.run >> 8) & 0xFF)
        if m == 0:
            self.run = (self.run + self.initial) & 0xFFFFFFFF
            m = (self.run & 0xFF) ^ ((self.run >> 8) & 0xFF)
        return m

    def _step(self, p):
        self.run = ((p & 0x0F) + 1) * self.run + (p & 0xF0)
        self.run &= 0xFFFFFFFF
        self.pos = self.pos + 1 if self.pos < len(self.key) else 1
        self.run = self._fold(self.run + self.key[self.pos - 1])
        self.mask = self._mask()

    def crypt(self, data: bytes) -> bytes:
        if not self.key:
            return bytes(data)
        out = bytearray()
        for p in data:
            out.append(p ^ self.mask)
            self._step(p)
        return bytes(out)

    def decrypt(self, data: bytes) -> bytes:
        if not self.key:
            return bytes(data)
        out = bytearray()
        for c in data:
            p = c ^ self.mask
            out.append(p)
            self._step(p)
        return bytes(out)


# ---- control code ----------------------------------------------------------


def control_ok(code: bytes) -> bool:
    if not 9 <= len(code) <= 13 or not code.isdigit():
        return False
    digits = [c - 48 for c in code]
    if digits[2] * 10 + digits[3] < 1:
        return False
    rnd = digits[4:]
    check = (7 * len(rnd) + sum((i + 1) * d for i, d in enumerate(rnd))) % 100
    return check == digits[0] * 10 + digits[1]


# ---- code text -------------------------------------------------------------


class Func:
    def __init__(self, name, fields):
        self.name, self.fields = name, fields

    def get(self, name, default=None):
        for k, v in self.fields:
            if k.upper() == name.upper():
                return v
        return default


class Rec(list):
    def get(self, name, default=None):
        for k, v in self:
            if k.upper() == name.upper():
                return v
        return default


class Arr(list):
    pass


class DataSet:
    def __init__(self, fields, rows):
        self.fields, self.rows = fields, rows

    def row_dicts(self):
        for row in self.rows:
            d = {}
            for i, f in enumerate(self.fields):
                if row is not None and i < len(row) and row[i] is not None:
                    d[f[0].lower()] = row[i]
            yield d


class Exc(bytes):
    pass


class Raw:  # numbers and dates kept as their text
    def __init__(self, code, text):
        self.code, self.text = code, text


class CodeError(Exception):
    pass


STRING_CODES = {b"S", b"T", b"W", b"E", b"V", b"BS"}
PLAIN_CODES = {b"B", b"I", b"L", b"F", b"C", b"D", b"X", b"FC", b"RE", b"AR", b"DS"}


def read_item(text: bytes, pos: int):
    eq = text.find(b"=", pos)
    if eq < 0:
        raise CodeError("no type")
    code = text[pos:eq].upper()
    pos = eq + 1
    if code in STRING_CODES:
        if pos < len(text) and text[pos:pos + 1] == b";":
            data, pos = b"", pos + 1
        else:
            q = text.find(b'"', pos)
            if q < 0:
                raise CodeError("no start mark")
            n = int(text[pos:q] or b"0")
            start = q + 1
            if n < 0 or start + n + 2 > len(text) or text[start + n:start + n + 2] != b'";':
                raise CodeError("bad string")
            data, pos = text[start:start + n], start + n + 2
        if code == b"S" or code == b"V" or code == b"BS":
            return bytes(data), pos
        if code == b"T":
            return data.decode("utf-8", "replace"), pos
        if code == b"W":
            return data[: len(data) // 2 * 2].decode("utf-16-le", "replace"), pos
        return Exc(data), pos
    if code not in PLAIN_CODES:
        raise CodeError("unknown type")
    end = text.find(b";", pos)
    if end < 0:
        raise CodeError("no end mark")
    value, pos = text[pos:end], end + 1
    if code == b"X":
        return None, pos
    if code == b"B":
        return value.upper() not in (b"", b"0", b"F", b"N", b"FALSE", b"NO"), pos
    if code in (b"I", b"L"):
        return int(value or b"0"), pos
    if code in (b"F", b"C", b"D"):
        return Raw(code, value), pos
    if code == b"RE" or code == b"FC":
        if code == b"FC":
            name = value.decode("latin-1")
            fields, pos = read_fields(text, pos)
            return Func(name, fields), pos
        return read_fields(text, pos, value)
    if code == b"AR":
        arr = Arr()
        for _ in range(int(value or b"0")):
            v, pos = read_item(text, pos)
            arr.append(v)
        return arr, pos
    # dataset
    fields = []
    for _ in range(int(value or b"0")):
        c = text.find(b":", pos)
        a = text.find(b",", c)
        b = text.find(b",", a + 1)
        e = text.find(b";", b + 1)
        if min(c, a, b, e) < 0:
            raise CodeError("bad field")
        fields.append((text[pos:c].decode("latin-1"), text[c + 1:a], int(text[a + 1:b] or b"0"), text[b + 1:e]))
        pos = e + 1
    if text[pos:pos + 5].upper() != b"ROWS=":
        raise CodeError("no rows")
    end = text.find(b";", pos)
    count = int(text[pos + 5:end] or b"0")
    pos = end + 1
    rows = []
    for _ in range(count):
        v, pos = read_item(text, pos)
        rows.append(v)
    return DataSet(fields, rows), pos


def read_fields(text, pos, count_text=None):
    if count_text is None:
        if text[pos:pos + 3].upper() != b"RE=":
            raise CodeError("no record")
        end = text.find(b";", pos)
        count_text, pos = text[pos + 3:end], end + 1
    rec = Rec()
    for _ in range(int(count_text or b"0")):
        c = text.find(b":", pos)
        if c < 0:
            raise CodeError("no name end")
        name = text[pos:c].decode("latin-1")
        v, pos = read_item(text, c + 1)
        rec.append((name, v))
    return rec, pos


def write_item(v) -> bytes:
    if v is None:
        return b"X=;"
    if isinstance(v, bool):
        return b"B=T;" if v else b"B=;"
    if isinstance(v, int):
        return b"I=%d;" % v if v else b"I=;"
    if isinstance(v, Exc):
        return b'E=%d"%s";' % (len(v), bytes(v)) if v else b"E=;"
    if isinstance(v, (bytes, bytearray)):
        return b'S=%d"%s";' % (len(v), bytes(v)) if v else b"S=;"
    if isinstance(v, str):
        data = v.encode("utf-8")
        return b'T=%d"%s";' % (len(data), data) if data else b"T=;"
    if isinstance(v, Raw):
        return v.code + b"=" + v.text + b";"
    if isinstance(v, Func):
        return b"FC=" + v.name.encode("latin-1") + b";" + write_item(Rec(v.fields))
    if isinstance(v, Rec):
        return b"RE=%d;" % len(v) + b"".join(k.encode("latin-1") + b":" + write_item(x) for k, x in v)
    if isinstance(v, Arr):
        return b"AR=%d;" % len(v) + b"".join(write_item(x) for x in v)
    raise TypeError(type(v))


# ---- gateway state -----------------------------------------------------------


class Session:
    def __init__(self, sid):
        self.sid = sid
        self.user = None
        self.encrypted = False
        self.have_hello = False
        self.client_hello = b""
        self.server_hello = b""
        self.read = None
        self.write = None


class Gateway:
    def __init__(self, args):
        self.args = args
        self.users = dict(u.split(":", 1) for u in args.user)
        self.lock = threading.Condition()
        self.sessions = {}
        self.queues = {}  # user -> Rec of sender -> Arr
        self.params = {}  # user -> dict
        self.groups = {}
        self.serial = 0

    def new_id(self):
        self.serial += 1
        if self.args.test_keys:
            return "TESTSESSION%04d" % self.serial
        return os.urandom(16).hex().upper()

    def random_key(self, n, fill):
        if self.args.test_keys:
            return bytes((fill + i) & 0xFF for i in range(n))
        return os.urandom(n)

    def queue_for(self, user, sender, element):
        q = self.queues.setdefault(user.upper(), Rec())
        for name, arr in q:
            if name.upper() == sender.upper():
                arr.append(element)
                break
        else:
            q.append((sender, Arr([element])))
        self.lock.notify_all()

    def online(self):
        return {s.user.upper(): s.user for s in self.sessions.values() if s.user}

    # one call; answers its result value
    def call(self, session, f: Func):
        name = f.name.upper()
        if name in ("LOGIN", "RELOGIN"):
            user = f.get("user")
            pwd = f.get("pwd")
            user = user.decode("latin-1") if isinstance(user, bytes) else user
            pwd = pwd.decode("latin-1") if isinstance(pwd, bytes) else pwd
            if user is None or self.users.get(user) != pwd:
                return Exc(b"Invalid user name or password.")
            session.user = user
            return True
        if session.user is None:
            return Exc(b"LOGGED OUT")
        me = session.user
        if name == "LOGOUT":
            for s in self.sessions.values():
                if s.user and s.user.upper() == me.upper():
                    s.user = None
            for other in self.online().values():
                self.queue_for(other, me, False)
            self.lock.notify_all()  # ends the Get held for this user
            return True
        if name in ("HOST", "CONTROL"):
            if name == "HOST":
                say("HOSTING " + me)
            for other in self.online().values():
                if other.upper() != me.upper():
                    self.queue_for(other, me, True)
            return Rec([("user", me.encode("latin-1")), ("host", name == "HOST")])
        if name == "GET":
            deadline = time.monotonic() + self.args.hold_ms / 1000.0
            while not self.queues.get(me.upper()) and time.monotonic() < deadline and session.user:
                self.lock.wait(max(0.0, deadline - time.monotonic()))
            return self.queues.pop(me.upper(), Rec())
        if name == "PUT":
            p = f.get("p")
            if isinstance(p, DataSet):
                for row in p.row_dicts():
                    self.route(me, row)
            return True
        if name == "USER.GET":
            prm = self.params.setdefault(me.upper(), {})
            rec = Rec([("RestrictAccess", bool(prm.get("RestrictAccess", False))),
                       ("AllowUsers", Rec((u, True) for u in prm.get("AllowUsers", []))),
                       ("SuperUsers", Rec((u, True) for u in prm.get("SuperUsers", [])))])
            for k, v in prm.items():
                if k not in ("RestrictAccess", "AllowUsers", "SuperUsers"):
                    rec.append((k, v))
            return rec
        if name in ("USER.SET", "USER.ADD", "USER.DEL"):
            prm = self.params.setdefault(me.upper(), {})
            for k, v in f.fields:
                if name == "USER.SET":
                    prm[k] = v
                elif isinstance(v, Rec):
                    names = prm.setdefault(k, [])
                    for u, _ in v:
                        if name == "USER.ADD" and u not in names:
                            names.append(u)
                        if name == "USER.DEL" and u in names:
                            names.remove(u)
            return True
        return Exc(b"Unknown function " + f.name.encode("latin-1") + b".")

    # a user joins or leaves a group of its owner; both are told
    def member(self, owner, group, user, on):
        members = self.groups.setdefault(group.upper(), set())
        if on:
            members.add(user)
        else:
            members.discard(user)
        flag = "on" if on else "off"
        self.queue_for(user, owner, Rec([("user", owner.encode()), ("fn", group.encode()), (flag, True)]))
        self.queue_for(owner, owner, Rec([("user", user.encode()), ("fn", group.encode()), (flag, True)]))

    def route(self, me, row):
        def text(v):
            return v.decode("latin-1") if isinstance(v, bytes) else str(v)
        if "to" in row and "d" in row:
            self.queue_for(text(row["to"]), me, row["d"])
        elif "fn" in row and "d" in row:
            for u in sorted(self.groups.get(text(row["fn"]).upper(), set())):
                if u.upper() != me.upper():
                    self.queue_for(u, me, row["d"])
        elif "s" in row and "user" in row:
            self.member(me, text(row["s"]), text(row["user"]), True)
        elif "u" in row and "user" in row:
            self.member(me, text(row["u"]), text(row["user"]), False)
        elif "uf" in row:
            self.groups.pop(text(row["uf"]).upper(), None)
        elif "t" in row and "user" in row:
            self.groups.setdefault(text(row["t"]).upper(), set()).discard(me)


# ---- HTTP -------------------------------------------------------------------


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def setup(self):
        super().setup()
        with self.server.conn_lock:
            self.server.conns.add(self.connection)

    def finish(self):
        try:
            super().finish()
        finally:
            with self.server.conn_lock:
                self.server.conns.discard(self.connection)

    def reply(self, status, body=b"", cookie=None):
        say("REQ STATUS %d" % status)
        self.send_response(status)
        if cookie:
            self.send_header("Set-Cookie", "ID=%s; path=/" % cookie)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        gw = self.server.gateway
        parts = urlsplit(self.path)
        if parts.path not in ("/$rdgate", gw.args.isapi + "/gate"):
            return self.reply(404)
        query = {}
        for piece in parts.query.split("&"):
            if "=" in piece:
                k, v = piece.split("=", 1)
                query[k.upper()] = v
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if gw.args.delay_ms:  # a slow line: every request waits before it is handled
            time.sleep(gw.args.delay_ms / 1000.0)
        action = query.get("ACTION", "").upper()
        sid = query.get("ID", "")
        with gw.lock:
            if action == "HELLO":
                return self.hello(gw, sid, body)
            if action == "START":
                return self.start(gw, sid, body)
            return self.calls(gw, sid, body)

    def hello(self, gw, sid, body):
        say("REQ HELLO")
        session = gw.sessions.get(sid) if sid else None
        if session is None:
            session = Session(gw.new_id())
            gw.sessions[session.sid] = session
        if gw.args.plain:
            session.encrypted = False
            return self.reply(200, b"", session.sid)
        plain = Cipher(gw.args.secure_key.encode("latin-1")).decrypt(body)
        cut = plain.rfind(b"\r")
        if cut <= 0 or not control_ok(plain[cut + 1:]):
            return self.reply(409)
        session.client_hello, code = plain[:cut], plain[cut + 1:]
        session.server_hello = gw.random_key(len(session.client_hello), 0x40)
        session.read = Cipher(session.server_hello)
        session.have_hello, session.encrypted = True, False
        out = Cipher(session.client_hello).crypt(session.server_hello + code)
        return self.reply(200, out, session.sid)

    def start(self, gw, sid, body):
        say("REQ START")
        session = gw.sessions.get(sid)
        if session is None:
            return self.reply(410)
        if not session.have_hello:
            return self.reply(409)
        plain = session.read.decrypt(body)
        cut = plain.rfind(b"\r")
        if cut <= 0 or not control_ok(plain[cut + 1:]):
            return self.reply(409)
        client_key, code = plain[:cut], plain[cut + 1:]
        server_key = gw.random_key(len(client_key), 0x60)
        session.write = Cipher(client_key + session.server_hello)
        out = session.write.crypt(server_key + code)
        session.read = Cipher(server_key + session.client_hello)
        session.encrypted = True
        return self.reply(200, out)

    def calls(self, gw, sid, body):
        cookie = None
        if sid in ("", "NEW"):
            if gw.args.require_encryption:
                say("REQ CALL ?")
                return self.reply(412)
            session = Session(gw.new_id())
            gw.sessions[session.sid] = session
            cookie = session.sid
        else:
            session = gw.sessions.get(sid)
            if session is None:
                say("REQ CALL ?")
                return self.reply(410)
        if session.encrypted:
            plain = session.read.decrypt(body)
            cut = plain.rfind(b"\r")
            if cut < 0 or not control_ok(plain[cut + 1:]):
                say("REQ CALL ?")
                return self.reply(409)
            text, code = plain[:cut], plain[cut + 1:]
        else:
            if gw.args.require_encryption:
                say("REQ CALL ?")
                return self.reply(412)
            text, code = body, b""
        try:
            calls, pos = [], 0
            while pos < len(text):
                f, pos = read_item(text, pos)
                if not isinstance(f, Func):
                    raise CodeError("not a call")
                calls.append(f)
        except (CodeError, ValueError, UnicodeError):
            say("REQ CALL ?")
            return self.reply(409 if session.encrypted else 400)
        say("REQ CALL " + " ".join(f.name for f in calls))
        out = b"".join(write_item(gw.call(session, f)) for f in calls)
        if gw.args.compress:
            out = zlib.compress(out) + b"\0"
        if session.encrypted:
            out = session.write.crypt(out + code)
        return self.reply(200, out, cookie)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 256  # many hosts connect at once


OUT_LOCK = threading.Lock()


def say(line):
    with OUT_LOCK:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--secure-key", default="")
    ap.add_argument("--user", action="append", default=[])
    ap.add_argument("--plain", action="store_true", help="answer HELLO without encryption")
    ap.add_argument("--require-encryption", action="store_true")
    ap.add_argument("--compress", action="store_true")
    ap.add_argument("--test-keys", action="store_true", help="fixed server keys and session ids")
    ap.add_argument("--hold-ms", type=int, default=1000)
    ap.add_argument("--isapi", default="/cgi-bin/rmtgateway_isapi.dll")
    ap.add_argument("--delay-ms", type=int, default=0, help="wait this long before handling each request")
    ap.add_argument("--port", type=int, default=0, help="listen on this port (0: a free one)")
    ap.add_argument("--tls-cert", default="", help="serve HTTPS with this certificate (and --tls-key)")
    ap.add_argument("--tls-key", default="")
    args = ap.parse_args()

    server = Server(("127.0.0.1", args.port), Handler)
    if args.tls_cert:
        import ssl
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    server.gateway = Gateway(args)
    server.conns = set()
    server.conn_lock = threading.Lock()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    say("PORT %d" % server.server_address[1])
    for line in sys.stdin:
        cmd = line.strip()
        if cmd == "expire":
            with server.gateway.lock:
                server.gateway.sessions.clear()
            say("OK expire")
        elif cmd == "drop":
            with server.conn_lock:
                for c in list(server.conns):
                    try:
                        c.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
            with server.gateway.lock:
                server.gateway.lock.notify_all()
            say("OK drop")
        elif cmd.split(" ")[0] in ("join", "leave") and len(cmd.split(" ")) == 4:
            # "join <owner> <group> <user>": a viewer enters an owner's group
            verb, owner, group, user = cmd.split(" ")
            with server.gateway.lock:
                server.gateway.member(owner, group, user, verb == "join")
            say("OK " + cmd)
        elif cmd == "quit":
            break
    server.shutdown()


if __name__ == "__main__":
    main()
