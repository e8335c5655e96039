"""The one PNG writer of the project's drawing scripts: 8 bits a channel, no
filter, deflate level 9, so the same pixels always give the same bytes."""

import struct
import zlib


def png(width, height, pixel, alpha=True):
    """A PNG whose pixel(x, y) gives (r, g, b, a), or (r, g, b) when alpha is False."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    return png_from_rows(width, height, bytes(rows), alpha)


def png_from_rows(width, height, rows, alpha=True):
    """A PNG of rows already laid out: each a filter byte 0, then the pixels."""

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))
