#!/usr/bin/python3
# Makes the foreign-format fixtures of the work-table tests with Debian's python3-dbf
# (package python3-dbf, module dbf 0.96). Run it from this folder: /usr/bin/python3 make_fixtures.py
import datetime
import os

import dbf

HERE = os.path.dirname(os.path.abspath(__file__))


def make(name, spec, dbf_type, rows, deleted=()):
    path = os.path.join(HERE, name)
    for old in (path, path[:-4] + '.fpt', path[:-4] + '.dbt'):
        if os.path.exists(old):
            os.remove(old)
    table = dbf.Table(path, spec, dbf_type=dbf_type, codepage='cp1252')
    table.open(dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    for index in deleted:
        dbf.delete(table[index])
    table.close()


# dBase III: text, N without and with decimals, F, logical, date; one deleted record.
make('db3_types.dbf',
     'NAME C(10); QTY N(5,0); PRICE N(8,2); RATIO F(8,3); ACTIVE L; BORN D',
     'db3',
     [('Ana', 3, 3.5, 0.125, True, datetime.date(2001, 2, 3)),
      ('José', -12, -0.25, None, False, None),
      (),
      ('Borrado', 9, 9.0, 9.0, True, datetime.date(1999, 12, 31)),
      ('Último', 100, 1234.56, -2.5, None, datetime.date(2026, 12, 10))],
     deleted=(3,))

# Visual FoxPro: little-endian I and B, Y currency, T datetime, plus C, L, D and N.
make('vfp_types.dbf',
     'NAME C(10); CNT I; RATE B; MONEY Y; STAMP T; ACTIVE L; BORN D; QTY N(6,1)',
     'vfp',
     [('Ana', 3, 3.5, 12.34, datetime.datetime(2020, 5, 6, 7, 8, 9), True,
       datetime.date(2001, 2, 3), 2.5),
      ('Núria', -7, -1.25, -1, None, False, None, None)])


# Visual FoxPro as some writers leave it: the header length ends right after the terminator, with
# none of the 263 bytes Visual FoxPro keeps there, and the records start at once. python3-dbf
# always writes those bytes, so the file is written byte by byte: a SOLUC-like table with a text,
# a little-endian integer, a number and a logical, language driver 0x03 (Windows-1252).
def vfp_short_header(name):
    import struct
    fields = [('ASIG', 'C', 10, 0), ('TAREA', 'C', 10, 0), ('DIA', 'I', 4, 0),
              ('HORA', 'N', 4, 1), ('FIJA', 'L', 1, 0)]
    rows = [(b'MAT', b'*479', 1, b' 2.0', b'T'),
            ('Música'.encode('cp1252'), b'', -3, b'    ', b'F')]
    record_len = 1 + sum(f[2] for f in fields)
    header_len = 32 + 32 * len(fields) + 1
    out = bytearray(struct.pack('<BBBBIHH', 0x30, 126, 12, 10, len(rows), header_len, record_len))
    out += bytes(17) + b'\x03' + bytes(2)
    offset = 1
    for fname, ftype, flen, dec in fields:
        out += struct.pack('<11scIBB14x', fname.encode(), ftype.encode(), offset, flen, dec)
        offset += flen
    out += b'\r'
    assert len(out) == header_len
    for asig, tarea, dia, hora, fija in rows:
        out += b' ' + asig.ljust(10, b' ') + tarea.ljust(10, b' ') + struct.pack('<i', dia)
        out += hora + fija
    out += b'\x1a'
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(out)


vfp_short_header('vfp_short_header.dbf')
