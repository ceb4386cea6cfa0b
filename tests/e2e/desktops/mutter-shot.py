#!/usr/bin/python3
"""A picture of one of Mutter's monitors through its screen-cast interface
(org.gnome.Mutter.ScreenCast): a stream of the monitor over PipeWire, of
which GStreamer's pipewiresrc takes one frame and writes it as PNG.

  mutter-shot.py OUT.png [CONNECTOR]   (CONNECTOR: Meta-0 by default)

Needs the PipeWire of with-mutter.sh (PIPEWIRE_RUNTIME_DIR).
"""
import subprocess
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib


def main():
    out = sys.argv[1]
    connector = sys.argv[2] if len(sys.argv) > 2 else "Meta-0"
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    cast = dbus.Interface(
        bus.get_object("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast"),
        "org.gnome.Mutter.ScreenCast")
    session = dbus.Interface(
        bus.get_object("org.gnome.Mutter.ScreenCast",
                       cast.CreateSession(dbus.Dictionary({}, signature="sv"))),
        "org.gnome.Mutter.ScreenCast.Session")
    # cursor-mode 0: the pointer stays out of the picture.
    stream = session.RecordMonitor(connector,
                                   dbus.Dictionary({"cursor-mode": dbus.UInt32(0)}, signature="sv"))
    loop = GLib.MainLoop()
    node = []

    def added(node_id):
        node.append(int(node_id))
        loop.quit()

    bus.add_signal_receiver(added, signal_name="PipeWireStreamAdded",
                            dbus_interface="org.gnome.Mutter.ScreenCast.Stream", path=stream)
    session.Start()
    GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    if not node:
        sys.exit("mutter-shot: no stream within 10 s")
    try:
        # A still monitor sends one frame and no more: take that one.
        status = subprocess.run(
            ["gst-launch-1.0", "-q", "pipewiresrc", f"path={node[0]}", "num-buffers=1",
             "always-copy=true", "!", "videoconvert", "!", "video/x-raw,format=RGB", "!",
             "pngenc", "snapshot=false", "!", "filesink", f"location={out}"],
            timeout=30).returncode
    finally:
        session.Stop()
    sys.exit(status)


main()
