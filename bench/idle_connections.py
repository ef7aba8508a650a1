#!/usr/bin/env python3
"""Holds N idle TCP connections open against HOST:PORT for SECONDS: the load a
careless or hostile class computer puts on the class gateway by connecting and
never sending a byte. The connections come from 127.0.0.2, 127.0.0.3, ... in
groups of --per-address (default 25), so that a per-address limit does not
simply refuse them: the gateway must keep serving the class beside them. A
connection the gateway closes is opened again after a short pause.

    idle_connections.py HOST PORT [--count 500] [--seconds 60] [--per-address 25]

Prints every 5 s how many are open, and at the end how many were (re)opened.
"""
import argparse
import selectors
import socket
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("host")
    parser.add_argument("port", type=int)
    parser.add_argument("--count", type=int, default=500)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--per-address", type=int, default=25)
    args = parser.parse_args()

    sel = selectors.DefaultSelector()
    opened = 0
    failed = 0

    def source(k):
        group = k // args.per_address
        return "127.0.0.%d" % (2 + group) if args.host.startswith("127.") else ""

    def connect(k):
        nonlocal opened, failed
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        src = source(k)
        if src:
            s.bind((src, 0))
        try:
            s.connect((args.host, args.port))
        except BlockingIOError:
            pass
        except OSError:
            failed += 1
            s.close()
            return None
        opened += 1
        sel.register(s, selectors.EVENT_READ, k)
        return s

    sockets = {k: connect(k) for k in range(args.count)}
    reopen = {}  # k -> time to open again
    end = time.monotonic() + args.seconds
    next_report = time.monotonic() + 5
    while time.monotonic() < end:
        for key, _ in sel.select(timeout=0.1):
            s = key.fileobj
            try:
                data = s.recv(4096)
            except OSError:
                data = b""
            if not data:  # closed by the gateway: open it again shortly
                sel.unregister(s)
                s.close()
                sockets[key.data] = None
                reopen[key.data] = time.monotonic() + 0.2
        now = time.monotonic()
        for k, when in list(reopen.items()):
            if when <= now:
                del reopen[k]
                sockets[k] = connect(k)
                if sockets[k] is None:
                    reopen[k] = now + 1
        if now >= next_report:
            next_report = now + 5
            print("idle: %d open" % sum(1 for s in sockets.values() if s), flush=True)
    print("idle: %d opened in all, %d refused" % (opened, failed), flush=True)


if __name__ == "__main__":
    main()
