#!/usr/bin/python3
"""A web server on 127.0.0.1 that answers every request with an HTML page
whose body comes one byte at a time, a byte every INTERVAL seconds: slow
enough to hold a client for as long as it keeps reading, fast enough that no
socket time-out ever fires.

    trickleserver.py [INTERVAL [LIFETIME]]

It prints "port N" once it listens, then "open" for every connection it
accepts and "closed" for every connection whose client went away, each on a
line of its own. It ends when standard input closes (its parent is gone) or
after LIFETIME seconds, and closes every connection then.
"""

import selectors
import socket
import sys
import time

HEAD = (b"HTTP/1.1 200 OK\r\n"
        b"Content-Type: text/html; charset=utf-8\r\n"
        b"Connection: close\r\n"
        b"\r\n")
BODY = b"<!DOCTYPE html><html><head><title>slow</title></head><body>" + b" " * 4096
MAX_CONNECTIONS = 32
MAX_REQUEST = 64 * 1024


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class Connection:
    def __init__(self, sock):
        self.sock = sock
        self.request = b""
        self.answering = False
        self.sent = 0
        self.next_byte = 0.0


def serve(interval, lifetime):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    server.setblocking(False)
    selector = selectors.DefaultSelector()
    selector.register(server, selectors.EVENT_READ)
    try:
        selector.register(sys.stdin, selectors.EVENT_READ)
    except (OSError, ValueError):
        pass  # not a pipe: the lifetime alone ends the server
    say("port %d" % server.getsockname()[1])

    connections = {}
    deadline = time.monotonic() + lifetime

    def drop(connection):
        selector.unregister(connection.sock)
        connection.sock.close()
        del connections[connection.sock]
        say("closed")

    while time.monotonic() < deadline:
        for key, _ in selector.select(timeout=0.1):
            if key.fileobj is sys.stdin:
                if not sys.stdin.buffer.read1(4096):
                    deadline = 0
                continue
            if key.fileobj is server:
                try:
                    sock, _ = server.accept()
                except OSError:
                    continue
                if len(connections) >= MAX_CONNECTIONS:
                    sock.close()
                    continue
                sock.setblocking(False)
                connections[sock] = Connection(sock)
                selector.register(sock, selectors.EVENT_READ)
                say("open")
                continue
            connection = connections[key.fileobj]
            try:
                data = connection.sock.recv(65536)
            except BlockingIOError:
                continue
            except OSError:
                data = b""
            if not data:
                drop(connection)
                continue
            connection.request = (connection.request + data)[-MAX_REQUEST:]
            if not connection.answering and b"\r\n\r\n" in connection.request:
                connection.answering = True
                connection.sock.sendall(HEAD)
                connection.next_byte = time.monotonic()
        now = time.monotonic()
        for connection in list(connections.values()):
            if connection.answering and now >= connection.next_byte and connection.sent < len(BODY):
                try:
                    connection.sock.send(BODY[connection.sent:connection.sent + 1])
                except OSError:
                    drop(connection)
                    continue
                connection.sent += 1
                connection.next_byte = now + interval
    for connection in list(connections.values()):
        drop(connection)
    server.close()


if __name__ == "__main__":
    serve(float(sys.argv[1]) if len(sys.argv) > 1 else 1.0,
          float(sys.argv[2]) if len(sys.argv) > 2 else 300.0)
