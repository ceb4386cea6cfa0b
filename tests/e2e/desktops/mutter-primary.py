#!/usr/bin/python3
"""Makes one of Mutter's monitors GNOME's primary (the one with the top
bar), as Settings, Displays does, through org.gnome.Mutter.DisplayConfig:
the monitors stay where they are, each in its current mode.

  mutter-primary.py CONNECTOR   (such as Meta-1)
"""
import sys

import dbus


def main():
    want = sys.argv[1]
    config = dbus.Interface(
        dbus.SessionBus().get_object("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig"),
        "org.gnome.Mutter.DisplayConfig")
    serial, monitors, logical, _ = config.GetCurrentState()
    modes = {}
    for (connector, _, _, _), monitor_modes, _ in monitors:
        for mode in monitor_modes:
            if mode[6].get("is-current"):
                modes[connector] = mode[0]
    layout = []
    for x, y, scale, transform, _, members, _ in logical:
        connectors = [m[0] for m in members]
        layout.append(dbus.Struct((x, y, scale, transform, want in connectors,
                                   [dbus.Struct((c, modes[c], dbus.Dictionary({}, signature="sv")))
                                    for c in connectors])))
    if not any(want in [m[0] for m in members] for *_, members, _ in logical):
        sys.exit(f"mutter-primary: no monitor {want}")
    # 1: for this session, not stored.
    config.ApplyMonitorsConfig(serial, dbus.UInt32(1), layout, dbus.Dictionary({}, signature="sv"))


main()
