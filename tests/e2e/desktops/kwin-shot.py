#!/usr/bin/python3
"""A picture of one of KWin's outputs through its screenshot interface
(org.kde.KWin.ScreenShot2; with-kwin.sh lets any caller use it), written as
a binary PPM: the pixels come down a pipe, their size and format in the
reply.

  kwin-shot.py OUT.ppm [OUTPUT]   (OUTPUT: a name such as Virtual-1; by
                                   default the active screen)
"""
import os
import sys
import threading

import dbus


def main():
    out = sys.argv[1]
    shot = dbus.Interface(
        dbus.SessionBus().get_object("org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2"),
        "org.kde.KWin.ScreenShot2")
    read_end, write_end = os.pipe()
    data = bytearray()

    def drain():
        with os.fdopen(read_end, "rb") as pipe:
            while chunk := pipe.read(1 << 20):
                data.extend(chunk)

    reader = threading.Thread(target=drain)
    reader.start()
    # The pointer stays out of the picture; pixels as the output has them.
    options = dbus.Dictionary({"include-cursor": False, "native-resolution": True},
                              signature="sv")
    try:
        if len(sys.argv) > 2:
            meta = shot.CaptureScreen(sys.argv[2], options, dbus.types.UnixFd(write_end))
        else:
            meta = shot.CaptureActiveScreen(options, dbus.types.UnixFd(write_end))
    finally:
        os.close(write_end)
    reader.join(30)
    width, height, stride, kind = (int(meta[k]) for k in ("width", "height", "stride", "format"))
    # QImage's RGB32 (4), ARGB32 (5) and ARGB32_Premultiplied (6): words of
    # 0xAARRGGBB, so bytes B, G, R, A in memory.
    if kind not in (4, 5, 6) or stride < width * 4 or len(data) < stride * height:
        sys.exit(f"kwin-shot: cannot read format {kind}, {width}x{height}, stride {stride}, "
                 f"{len(data)} bytes")
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = data[y * stride:y * stride + width * 4]
        line = rgb[y * width * 3:(y + 1) * width * 3]
        line[0::3] = row[2::4]
        line[1::3] = row[1::4]
        line[2::3] = row[0::4]
        rgb[y * width * 3:(y + 1) * width * 3] = line
    with open(out, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(rgb)


main()
