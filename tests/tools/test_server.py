#!/usr/bin/env python3
"""Loopback HTTPS download server for the Windows tests and the benchmark.

Sections: certificates, test bodies, request handler, CONNECT proxy, commands.

  test_server.py start --dir DIR --port PORT   start in the background, wait until it listens
  test_server.py stop  --dir DIR               stop the server started in DIR
  test_server.py serve --dir DIR --port PORT   run in the foreground

DIR holds the test CA (ca.pem), the server's certificate for the name "localhost",
the served folder DIR/vels, server.pid and server.log. The server listens on
127.0.0.1:PORT; a small CONNECT proxy listens on 127.0.0.1:PORT+1, on
127.0.0.1:PORT+2 the same server answers with a self-signed certificate for
"localhost" that no store trusts, and on 127.0.0.1:PORT+3 it answers plain HTTP.

Paths (the pattern body of N bytes has byte i = i % 251):
  /vels/NAME                      file DIR/vels/NAME (404 if missing); while a file
                                  DIR/vels/NAME.pause exists, the body stops half way
                                  for as many seconds as that file says (the server
                                  removes such files when it starts)
  /status/CODE                    that status with a short body
  /redirect/N                     302 to /redirect/N-1 (absolute path); N=0 answers 200 "redirect end"
  /redirect-rel/N                 the same with a relative Location ("N-1")
  /redirect-abs/N                 the same with a whole URL as Location
  /to-http/PATH                   302 to http://localhost:PORT+3/PATH (the plain server)
  /to-https/PATH                  302 to https://localhost:PORT/PATH
  /gzip/N                         pattern(N) gzip-coded (Content-Encoding: gzip, Content-Length)
  /gzip-corrupt/N                 the same with a broken CRC trailer
  /gzip-cut/N                     the same cut in half (Content-Length matches what is sent)
  /chunked/N                      pattern(N), chunked, no Content-Length
  /eof/N                          pattern(N), no Content-Length, ends by closing
  /short/ANNOUNCED/SENT           Content-Length ANNOUNCED, SENT bytes, then close
  /stall/ANNOUNCED/SENT/SECONDS   Content-Length ANNOUNCED, SENT bytes, a pause, then close
  /trickle/N/PIECE/MS             pattern(N) with its Content-Length, sent PIECE bytes at a time
                                  with a pause of MS milliseconds after each piece but the last
  /length/VALUE/N                 Content-Length VALUE (percent-decoded), N bytes, then close
  /headers                        the request's header lines as the body
  /proxy-count                    how many CONNECT tunnels the proxy has opened
"""

import argparse
import gzip
import http.server
import os
import signal
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

# ---- certificates -----------------------------------------------------------


def run_openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def ensure_certificates(state_dir):
    """A test CA and a certificate for "localhost" signed by it, made once per folder."""
    names = ("ca.pem", "server.pem", "server.key", "untrusted.pem", "untrusted.key")
    if all(os.path.exists(os.path.join(state_dir, n)) for n in names):
        return
    run_openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key",
                "-out", "ca.pem", "-days", "3650", "-subj", "/CN=VELMO Test CA",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=state_dir)
    run_openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key",
                "-out", "server.csr", "-subj", "/CN=localhost", cwd=state_dir)
    with open(os.path.join(state_dir, "server.ext"), "w") as ext:
        ext.write("basicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectAltName=DNS:localhost\n")
    run_openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", "server.pem", "-days", "825",
                "-extfile", "server.ext", cwd=state_dir)
    run_openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "untrusted.key",
                "-out", "untrusted.pem", "-days", "825", "-subj", "/CN=localhost",
                "-addext", "subjectAltName=DNS:localhost", cwd=state_dir)

# ---- test bodies ------------------------------------------------------------


PATTERN_BLOCK = bytes(i % 251 for i in range(251 * 4096))  # ~1 MiB, a whole number of periods


def pattern(n):
    reps, rest = divmod(n, len(PATTERN_BLOCK))
    return PATTERN_BLOCK * reps + PATTERN_BLOCK[:rest]


def write_pattern(wfile, n):
    while n > 0:
        block = PATTERN_BLOCK[:min(n, len(PATTERN_BLOCK))]
        wfile.write(block)
        n -= len(block)

# ---- request handler --------------------------------------------------------


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VelmoTestServer/1.0"

    def log_message(self, fmt, *args):
        pass

    def send_head(self, status, headers):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()

    def send_body(self, status, body, extra=()):
        self.send_head(status, [("Content-Length", str(len(body))), *extra])
        self.wfile.write(body)

    def closing(self):
        self.close_connection = True

    def do_GET(self):
        try:
            self.route()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.closing()

    def route(self):
        path = urllib.parse.urlsplit(self.path).path
        parts = path.strip("/").split("/")
        head, args = parts[0], parts[1:]
        handler = getattr(self, "get_" + head.replace("-", "_"), None)
        if handler is None:
            self.send_body(404, b"not found\n")
            return
        try:
            handler(*args)
        except (TypeError, ValueError):
            self.send_body(400, b"bad test path\n")

    def get_vels(self, *names):
        if not names or any(n in ("", ".", "..") for n in names):
            self.send_body(404, b"not found\n")
            return
        name = os.path.join(self.server.served_dir, *[urllib.parse.unquote(n) for n in names])
        try:
            f = open(name, "rb")
        except OSError:
            self.send_body(404, b"not found\n")
            return
        with f:
            size = os.fstat(f.fileno()).st_size
            pause = self.pause_of(name)
            self.send_head(200, [("Content-Length", str(size)),
                                 ("Content-Type", "application/octet-stream")])
            if pause:
                self.wfile.write(f.read(size // 2))
                self.wfile.flush()
                time.sleep(pause)
            while True:
                block = f.read(1 << 20)
                if not block:
                    break
                self.wfile.write(block)

    @staticmethod
    def pause_of(name):
        """The seconds that NAME.pause asks for, or None."""
        try:
            with open(name + ".pause") as f:
                return float(f.read().strip() or 0)
        except (OSError, ValueError):
            return None

    def get_status(self, code):
        self.send_body(int(code), f"status {code}\n".encode())

    def redirect(self, kind, n):
        n = int(n)
        if n == 0:
            self.send_body(200, b"redirect end\n")
            return
        location = {
            "redirect": f"/redirect/{n - 1}",
            "redirect-rel": f"{n - 1}",
            "redirect-abs": f"https://localhost:{self.server.server_address[1]}/redirect-abs/{n - 1}",
        }[kind]
        self.send_body(302, b"", [("Location", location)])

    def get_redirect(self, n):
        self.redirect("redirect", n)

    def get_redirect_rel(self, n):
        self.redirect("redirect-rel", n)

    def get_redirect_abs(self, n):
        self.redirect("redirect-abs", n)

    def get_to_http(self, *rest):
        target = f"http://localhost:{self.server.http_port}/" + "/".join(rest)
        self.send_body(302, b"", [("Location", target)])

    def get_to_https(self, *rest):
        target = f"https://localhost:{self.server.https_port}/" + "/".join(rest)
        self.send_body(302, b"", [("Location", target)])

    def gzip_body(self, n, damage):
        data = gzip.compress(pattern(int(n)), compresslevel=6)
        if damage == "corrupt":
            data = data[:-8] + bytes(b ^ 0xFF for b in data[-8:-4]) + data[-4:]
        elif damage == "cut":
            data = data[:len(data) // 2]
        self.send_body(200, data, [("Content-Encoding", "gzip")])

    def get_gzip(self, n):
        self.gzip_body(n, None)

    def get_gzip_corrupt(self, n):
        self.gzip_body(n, "corrupt")

    def get_gzip_cut(self, n):
        self.gzip_body(n, "cut")

    def get_chunked(self, n):
        data = pattern(int(n))
        self.send_head(200, [("Transfer-Encoding", "chunked")])
        for i in range(0, len(data), 65536):
            block = data[i:i + 65536]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(block), block))
        self.wfile.write(b"0\r\n\r\n")

    def get_eof(self, n):
        self.closing()
        self.send_head(200, [("Connection", "close")])
        write_pattern(self.wfile, int(n))

    def get_short(self, announced, sent):
        self.closing()
        self.send_head(200, [("Content-Length", str(int(announced))), ("Connection", "close")])
        write_pattern(self.wfile, int(sent))

    def get_stall(self, announced, sent, seconds):
        self.closing()
        self.send_head(200, [("Content-Length", str(int(announced))), ("Connection", "close")])
        write_pattern(self.wfile, int(sent))
        self.wfile.flush()
        time.sleep(float(seconds))

    def get_trickle(self, n, piece, ms):
        data, piece = pattern(int(n)), int(piece)
        if piece <= 0:
            raise ValueError(piece)
        # Each piece leaves at once, not held back to join the next one.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.send_head(200, [("Content-Length", str(len(data)))])
        for i in range(0, len(data), piece):
            if i > 0:
                time.sleep(int(ms) / 1000)
            self.wfile.write(data[i:i + piece])
            self.wfile.flush()

    def get_length(self, value, n):
        self.closing()
        self.send_head(200, [("Content-Length", urllib.parse.unquote(value)), ("Connection", "close")])
        write_pattern(self.wfile, int(n))

    def get_headers(self):
        self.send_body(200, str(self.headers).encode("latin-1"))

    def get_proxy_count(self):
        self.send_body(200, str(self.server.proxy_count()).encode())


class Server(http.server.ThreadingHTTPServer):
    """The test server over TLS with `context`, or over plain HTTP when it is None."""
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, address, context, served_dir, proxy_count, https_port):
        super().__init__(address, Handler)
        self.context = context
        self.served_dir = served_dir
        self.proxy_count = proxy_count
        self.https_port = https_port
        self.http_port = https_port + 3

    def finish_request(self, request, client_address):
        if self.context is None:  # plain HTTP
            request.settimeout(None)
            self.RequestHandlerClass(request, client_address, self)
            return
        # The handshake runs on the connection's own thread, never on the accept loop.
        try:
            request.settimeout(60)
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            tls.settimeout(None)
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass

# ---- CONNECT proxy ----------------------------------------------------------


class Proxy:
    def __init__(self, port, target_port):
        self.target_port = target_port
        self.count = 0
        self.lock = threading.Lock()
        self.listener = socket.create_server(("127.0.0.1", port), reuse_port=False, backlog=64)

    def tunnels(self):
        with self.lock:
            return self.count

    def run(self):
        while True:
            conn, _ = self.listener.accept()
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        with conn:
            request = b""
            while b"\r\n\r\n" not in request:
                data = conn.recv(4096)
                if not data:
                    return
                request += data
            line = request.split(b"\r\n", 1)[0].decode("latin-1").split()
            if len(line) < 2 or line[0] != "CONNECT":
                conn.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
                return
            host, _, port = line[1].rpartition(":")
            if host not in ("localhost", "127.0.0.1") or port != str(self.target_port):
                conn.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
                return
            upstream = socket.create_connection(("127.0.0.1", self.target_port))
            with self.lock:
                self.count += 1
            conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            with upstream:
                pump = threading.Thread(target=self.pipe, args=(upstream, conn), daemon=True)
                pump.start()
                self.pipe(conn, upstream)
                pump.join()

    @staticmethod
    def pipe(source, sink):
        try:
            while True:
                data = source.recv(1 << 16)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass
        try:
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass

# ---- commands ---------------------------------------------------------------


def remove_pause_files(served):
    """Drops the .pause files that a killed test left in SERVED: each would stall
    every later download of its file."""
    for root, _, names in os.walk(served):
        for name in names:
            if name.endswith(".pause"):
                os.remove(os.path.join(root, name))


def serve(state_dir, port):
    ensure_certificates(state_dir)
    served = os.path.join(state_dir, "vels")
    os.makedirs(served, exist_ok=True)
    remove_pause_files(served)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(state_dir, "server.pem"), os.path.join(state_dir, "server.key"))
    untrusted_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    untrusted_context.load_cert_chain(os.path.join(state_dir, "untrusted.pem"),
                                      os.path.join(state_dir, "untrusted.key"))
    proxy = Proxy(port + 1, port)
    server = Server(("127.0.0.1", port), context, served, proxy.tunnels, port)
    untrusted = Server(("127.0.0.1", port + 2), untrusted_context, served, proxy.tunnels, port)
    plain = Server(("127.0.0.1", port + 3), None, served, proxy.tunnels, port)
    threading.Thread(target=proxy.run, daemon=True).start()
    threading.Thread(target=untrusted.serve_forever, daemon=True).start()
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    server.serve_forever()


def read_pid(state_dir):
    try:
        with open(os.path.join(state_dir, "server.pid")) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def stop(state_dir):
    pid = read_pid(state_dir)
    if pid is not None and alive(pid):
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            if not alive(pid):
                break
            time.sleep(0.05)
    try:
        os.remove(os.path.join(state_dir, "server.pid"))
    except OSError:
        pass


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


def start(state_dir, port):
    os.makedirs(state_dir, exist_ok=True)
    stop(state_dir)
    for p in (port, port + 1, port + 2, port + 3):
        if listening(p):
            sys.exit(f"test_server: port {p} is already in use by another program")
    ensure_certificates(state_dir)
    log = open(os.path.join(state_dir, "server.log"), "ab")
    child = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve",
                              "--dir", state_dir, "--port", str(port)],
                             stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                             start_new_session=True)
    with open(os.path.join(state_dir, "server.pid"), "w") as f:
        f.write(str(child.pid))
    for _ in range(200):
        if child.poll() is not None:
            sys.exit(f"test_server: the server ended at start (see {state_dir}/server.log)")
        if all(listening(p) for p in (port, port + 1, port + 2, port + 3)):
            print(f"test_server: https://localhost:{port}/ (pid {child.pid})")
            return
        time.sleep(0.05)
    stop(state_dir)
    sys.exit("test_server: the server did not start listening")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["start", "stop", "serve"])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=47443)
    args = parser.parse_args()
    state_dir = os.path.abspath(args.dir)
    if args.command == "serve":
        serve(state_dir, args.port)
    elif args.command == "start":
        start(state_dir, args.port)
    else:
        stop(state_dir)


if __name__ == "__main__":
    main()
