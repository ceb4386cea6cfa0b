#!/usr/bin/python3
"""Stand-ins for what tells a program the session has locked or the machine
sleeps: logind (on the bus DBUS_SYSTEM_BUS_ADDRESS names) and, with
--lock-screens, the desktops' lock screens (GNOME's and the freedesktop one,
on the session bus). Prints "ready" once it owns its names, then for each
line read from standard input sends, and prints "sent" (and "asked" on
standard error each time a program asks logind for its session):
  lock         logind's Lock signal on the session
  hint         logind's session LockedHint turning true
  sleep, wake  logind's PrepareForSleep(true), (false)
  gnome        org.gnome.ScreenSaver ActiveChanged(true)
  freedesktop  org.freedesktop.ScreenSaver ActiveChanged(true)
It ends at the end of its input."""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

MANAGER_INTERFACE = "org.freedesktop.login1.Manager"
SESSION_PATH = "/org/freedesktop/login1/session/_1"
SESSION_INTERFACE = "org.freedesktop.login1.Session"


class Manager(dbus.service.Object):
    @dbus.service.method(MANAGER_INTERFACE, in_signature="s", out_signature="o")
    def GetSession(self, name):
        # On standard error, apart from the answers: a test may wait for a
        # program to have asked before it sends the session's signals.
        print("asked", file=sys.stderr, flush=True)
        return dbus.ObjectPath(SESSION_PATH)

    @dbus.service.signal(MANAGER_INTERFACE, signature="b")
    def PrepareForSleep(self, start):
        pass


class Session(dbus.service.Object):
    @dbus.service.signal(SESSION_INTERFACE)
    def Lock(self):
        pass

    @dbus.service.signal("org.freedesktop.DBus.Properties", signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class GnomeLockScreen(dbus.service.Object):
    @dbus.service.signal("org.gnome.ScreenSaver", signature="b")
    def ActiveChanged(self, active):
        pass


class FreedesktopLockScreen(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.ScreenSaver", signature="b")
    def ActiveChanged(self, active):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    system = dbus.SystemBus()
    buses = [system]
    names = [dbus.service.BusName("org.freedesktop.login1", system)]
    manager = Manager(system, "/org/freedesktop/login1")
    logind_session = Session(system, SESSION_PATH)
    sends = {
        "lock": logind_session.Lock,
        "hint": lambda: logind_session.PropertiesChanged(
            SESSION_INTERFACE, {"LockedHint": dbus.Boolean(True, variant_level=1)}, []),
        "sleep": lambda: manager.PrepareForSleep(True),
        "wake": lambda: manager.PrepareForSleep(False),
    }
    if "--lock-screens" in sys.argv[1:]:
        session = dbus.SessionBus()
        buses.append(session)
        names += [dbus.service.BusName("org.gnome.ScreenSaver", session),
                  dbus.service.BusName("org.freedesktop.ScreenSaver", session)]
        gnome = GnomeLockScreen(session, "/org/gnome/ScreenSaver")
        freedesktop = FreedesktopLockScreen(session, "/org/freedesktop/ScreenSaver")
        sends["gnome"] = lambda: gnome.ActiveChanged(True)
        sends["freedesktop"] = lambda: freedesktop.ActiveChanged(True)
    loop = GLib.MainLoop()

    def on_input(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        word = line.strip()
        if word in sends:
            sends[word]()
            # Out before the answer, so whoever waits for it may look.
            for bus in buses:
                bus.flush()
            print("sent", flush=True)
        elif word:
            print("unknown: " + word, flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    print("ready", flush=True)
    loop.run()
    del names


if __name__ == "__main__":
    main()
