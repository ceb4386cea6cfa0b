#!/usr/bin/env python3
"""Make a Windows icon file from one square RGBA picture: the picture itself
as the largest image, stored as PNG, and each smaller size averaged down from
it, stored as a 32-bit bitmap with its mask, as Windows reads them.

Standard library only; the same picture gives a byte-identical file.

    python3 scripts/make-ico.py SOURCE.png OUT.ico SIZE...
"""

import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def fail(message):
    sys.exit("make-ico: " + message)


def read_png(path):
    """Width, height and rows of (r, g, b, a) tuples of an 8-bit RGB or RGBA
    picture without interlacing, the kind scripts/make-assets.py writes."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(PNG_SIGNATURE):
        fail(f"{path} is not a PNG file")
    pos = len(PNG_SIGNATURE)
    header = None
    compressed = bytearray()
    while pos + 8 <= len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if tag == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            compressed += body
        elif tag == b"IEND":
            break
    if header is None:
        fail(f"{path} has no header")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        fail(f"{path}: only 8-bit RGB or RGBA pictures without interlacing are read")
    channels = 4 if colour_type == 6 else 3
    raw = zlib.decompress(bytes(compressed))
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride if kind else 0):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                nearest = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[i] = (line[i] + nearest) & 0xFF
            elif kind != 0:
                fail(f"{path}: unknown row filter {kind}")
        rows.append([tuple(line[x * channels:x * channels + channels]) + ((255,) if channels == 3 else ())
                     for x in range(width)])
        previous = line
    return width, height, rows, data


def to_linear(v):
    c = v / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_byte(c):
    c = 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055
    return max(0, min(255, int(c * 255.0 + 0.5)))


def shrink(rows, source, size):
    """The picture averaged down to size x size: each new pixel is the mean of
    the area of source pixels it covers, parts of pixels counted by their
    share. Colours are averaged in linear light and weighted by their alpha,
    so the see-through parts add no dark fringe at the edge."""
    linear = [to_linear(v) for v in range(256)]
    scale = source / size
    # For each new column (and row), the source indices and their weights.
    spans = []
    for i in range(size):
        lo, hi = i * scale, (i + 1) * scale
        span = []
        for s in range(int(lo), min(source, int(hi) + 1)):
            weight = min(hi, s + 1) - max(lo, s)
            if weight > 0:
                span.append((s, weight))
        spans.append(span)
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0.0
            for sy, wy in spans[y]:
                line = rows[sy]
                for sx, wx in spans[x]:
                    pr, pg, pb, pa = line[sx]
                    w = wy * wx * pa
                    r += w * linear[pr]
                    g += w * linear[pg]
                    b += w * linear[pb]
                    a += w
            alpha = a / (scale * scale)
            if a > 0:
                row.append((to_byte(r / a), to_byte(g / a), to_byte(b / a), int(alpha + 0.5)))
            else:
                row.append((0, 0, 0, 0))
        out.append(row)
    return out


def bitmap_image(rows, size):
    """An icon image as Windows stores it without PNG: a bitmap header of
    twice the height (colour and mask), the colours bottom up as BGRA, then
    a 1-bit mask, set where the picture is fully see-through."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = bytearray()
    mask = bytearray()
    mask_stride = (size + 31) // 32 * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(row):
            colours += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colours + mask


def main():
    if len(sys.argv) < 4:
        fail("usage: make-ico.py SOURCE.png OUT.ico SIZE...")
    source_path, out_path = sys.argv[1], sys.argv[2]
    sizes = sorted({int(s) for s in sys.argv[3:]})
    width, height, rows, png = read_png(source_path)
    if width != height:
        fail(f"{source_path} is {width} x {height}, not square")
    images = []
    for size in sizes:
        if size == width:
            # The largest image stays the PNG it is, as Windows Vista and later take it.
            images.append((size, png))
        elif 0 < size < width:
            images.append((size, bitmap_image(shrink(rows, width, size), size)))
        else:
            fail(f"size {size} is not made from a {width} x {width} picture")
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = bytearray()
    for size, data in images:
        # Width and height 0 stand for 256.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out_path, "wb") as f:
        f.write(directory + entries + b"".join(data for _, data in images))


if __name__ == "__main__":
    main()
