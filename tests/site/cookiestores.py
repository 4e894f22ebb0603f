#!/usr/bin/env python3
"""Browser profiles holding one cookie, in the browsers' own stores.

    cookiestores.py firefox PROFILE HOST NAME VALUE
    cookiestores.py chromium PROFILE HOST NAME VALUE

firefox writes PROFILE/cookies.sqlite (table moz_cookies, schema 17);
chromium writes PROFILE/Cookies (tables meta and cookies, meta version 24)
with the value encrypted as Chromium does on Linux without a keyring: "v10",
AES-128-CBC under PBKDF2-SHA1("peanuts", "saltysalt", 1 round), an IV of 16
spaces, the plain text led by the SHA-256 of the host as from version 24."""

import hashlib
import os
import sqlite3
import sys

from Cryptodome.Cipher import AES


def firefox(profile, host, name, value):
    db = sqlite3.connect(os.path.join(profile, "cookies.sqlite"))
    db.execute("PRAGMA user_version = 17")
    db.execute("CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '',"
               " name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER,"
               " creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER, inBrowserElement INTEGER DEFAULT 0,"
               " sameSite INTEGER DEFAULT 0, rawSameSite INTEGER DEFAULT 0, schemeMap INTEGER DEFAULT 0)")
    # Expiry in milliseconds as from schema 16: the year 2100.
    db.execute("INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, creationTime, isSecure,"
               " isHttpOnly) VALUES (?, ?, ?, '/', 4102444800000, 0, 0, 0, 0)", (name, value, host))
    db.commit()
    db.close()


def chromium_v10(host, value):
    key = hashlib.pbkdf2_hmac("sha1", b"peanuts", b"saltysalt", 1, 16)
    plain = hashlib.sha256(host.encode()).digest() + value.encode()
    pad = 16 - len(plain) % 16
    return b"v10" + AES.new(key, AES.MODE_CBC, b" " * 16).encrypt(plain + bytes([pad]) * pad)


def chromium(profile, host, name, value):
    db = sqlite3.connect(os.path.join(profile, "Cookies"))
    db.execute("CREATE TABLE meta (key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR)")
    db.execute("INSERT INTO meta VALUES ('version', '24')")
    db.execute("CREATE TABLE cookies (creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL, top_frame_site_key TEXT"
               " NOT NULL DEFAULT '', name TEXT NOT NULL, value TEXT NOT NULL, encrypted_value BLOB NOT NULL,"
               " path TEXT NOT NULL, expires_utc INTEGER NOT NULL, is_secure INTEGER NOT NULL,"
               " is_httponly INTEGER NOT NULL, last_access_utc INTEGER NOT NULL)")
    # Microseconds since 1601: the year 2100.
    db.execute("INSERT INTO cookies VALUES (0, ?, '', ?, '', ?, '/', 15979075200000000, 0, 0, 0)",
               (host, name, chromium_v10(host, value)))
    db.commit()
    db.close()


def main(argv):
    if len(argv) != 6 or argv[1] not in ("firefox", "chromium"):
        print(__doc__, file=sys.stderr)
        return 64
    os.makedirs(argv[2], exist_ok=True)
    {"firefox": firefox, "chromium": chromium}[argv[1]](*argv[2:])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
