#!/usr/bin/env python3
"""Writes a copy of a SOLUC.DBF as a spreadsheet program leaves it when it saves the table in
UTF-8: every text field re-encoded from Windows-1252 to UTF-8 and cut to the field's width.
Codes with accented letters ("MÁS") then no longer match the work tables.

usage: soluc_utf8.py IN.DBF OUT.DBF
"""

import struct
import sys


def main():
    data = bytearray(open(sys.argv[1], "rb").read())
    count = struct.unpack_from("<I", data, 4)[0]
    header_len, record_len = struct.unpack_from("<HH", data, 8)
    fields, pos, offset = [], 32, 1
    while data[pos] != 0x0D:
        ftype, flen = chr(data[pos + 11]), data[pos + 16]
        fields.append((ftype, offset, flen))
        offset += flen
        pos += 32
    for i in range(count):
        base = header_len + i * record_len
        for ftype, off, flen in fields:
            if ftype != "C":
                continue
            text = bytes(data[base + off:base + off + flen]).decode("cp1252").rstrip(" ")
            raw = text.encode("utf-8")[:flen].ljust(flen, b" ")
            data[base + off:base + off + flen] = raw
    open(sys.argv[2], "wb").write(data)


if __name__ == "__main__":
    main()
