#!/usr/bin/env python3
# A local SMTP server for the operator test: plain SMTP on loopback that offers STARTTLS (with the given
# certificate and key) and AUTH PLAIN/LOGIN only over TLS. Each message it accepts is written to the output
# folder as N.eml, with N.auth holding "tls <user>" when the client logged in over TLS. Runs until killed.
#   smtp_double.py <port file> <certificate> <key> <output folder>
import base64
import os
import socket
import ssl
import sys
import threading

port_file, certificate, key, out = sys.argv[1:5]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
count = [0]
lock = threading.Lock()


def serve(conn):
    reader = conn.makefile("rb")
    tls = False
    user = None

    def send(line):
        conn.sendall(line.encode() + b"\r\n")

    def read():
        line = reader.readline()
        if not line:
            raise EOFError
        return line.rstrip(b"\r\n").decode("utf-8", "replace")

    send("220 localhost ESMTP")
    try:
        while True:
            line = read()
            verb = line.split(" ", 1)[0].upper()
            if verb in ("EHLO", "HELO"):
                if tls:
                    send("250-localhost")
                    send("250 AUTH PLAIN LOGIN")
                else:
                    send("250-localhost")
                    send("250 STARTTLS")
            elif verb == "STARTTLS" and not tls:
                send("220 Go ahead")
                conn = context.wrap_socket(conn, server_side=True)
                reader = conn.makefile("rb")
                tls = True
            elif verb == "AUTH":
                if not tls:
                    send("530 Must issue a STARTTLS command first")
                    continue
                parts = line.split(" ")
                mechanism = parts[1].upper() if len(parts) > 1 else ""
                if mechanism == "PLAIN":
                    if len(parts) > 2:
                        answer = parts[2]
                    else:
                        send("334 ")
                        answer = read()
                    user = base64.b64decode(answer).split(b"\0")[1].decode()
                elif mechanism == "LOGIN":
                    if len(parts) > 2:
                        user = base64.b64decode(parts[2]).decode()
                    else:
                        send("334 VXNlcm5hbWU6")
                        user = base64.b64decode(read()).decode()
                    send("334 UGFzc3dvcmQ6")
                    read()
                else:
                    send("504 Unrecognized authentication type")
                    continue
                send("235 Authentication successful")
            elif verb in ("MAIL", "RCPT", "RSET", "NOOP"):
                send("250 OK")
            elif verb == "DATA":
                send("354 End data with <CR><LF>.<CR><LF>")
                data = []
                while True:
                    raw = reader.readline()
                    if not raw:
                        raise EOFError
                    if raw in (b".\r\n", b".\n"):
                        break
                    data.append(raw[1:] if raw.startswith(b"..") else raw)
                with lock:
                    count[0] += 1
                    n = count[0]
                with open(os.path.join(out, "%d.auth" % n), "w") as f:
                    f.write(("tls " + user) if (tls and user) else "none")
                with open(os.path.join(out, "%d.eml.tmp" % n), "wb") as f:
                    f.write(b"".join(data))
                os.rename(os.path.join(out, "%d.eml.tmp" % n), os.path.join(out, "%d.eml" % n))
                send("250 OK: queued")
            elif verb == "QUIT":
                send("221 Bye")
                break
            else:
                send("502 Command not implemented")
    except (EOFError, OSError, ssl.SSLError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(8)
with open(port_file + ".tmp", "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)
while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
