#!/usr/bin/python3
"""The configuration dialog as a screen reader and a keyboard user meet it,
through the AT-SPI tree of the running program: every control named after
its caption, the two pictures buttons with names and a press action, Tab in
the order of the places, Space and Enter on the pictures, Enter for Save.

Usage: dialog_tree.py PROGRAM WORK_DIR   (on an X display with an AT-SPI bus)
"""

import os
import subprocess
import sys
import time

import pyatspi

PROGRAM, WORK = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def wait_for(find, what, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    sys.exit(f"FAIL: {what} within {seconds} s")


def nodes(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child)


def labelled_by(acc):
    return [r.getTarget(i).name for r in acc.getRelationSet()
            if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for i in range(r.getNTargets())]


def actions(acc):
    try:
        a = acc.queryAction()
    except NotImplementedError:
        return {}
    return {a.getName(i): i for i in range(a.nActions)}


def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)


def all_focused(root):
    return [acc for acc in nodes(root) if acc.getState().contains(pyatspi.STATE_FOCUSED)]


def focused(dialog):
    found = all_focused(dialog)
    return found[0] if found else None


def called(acc):
    """What a screen reader calls it: its label, or else its name."""
    if acc is None:
        return ""
    if acc.getRole() == pyatspi.ROLE_COMBO_BOX:
        return (labelled_by(acc) or [acc.name])[0]
    return acc.name


def tab_to(dialog, name):
    for _ in range(30):
        if called(focused(dialog)) == name:
            return
        key("Tab")
        time.sleep(0.2)
    sys.exit(f"FAIL: Tab never reaches {name!r}")


def opened():
    path = os.path.join(WORK, "opened")
    return open(path).read().split() if os.path.exists(path) else []


env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
           XDG_CONFIG_HOME=os.path.join(WORK, "config"),
           PATH=os.path.join(WORK, "bin") + os.pathsep + os.environ["PATH"])
# edge=bounce, so that the Bounciness slider is enabled and on the Tab path.
os.makedirs(os.path.join(WORK, "config", "Vantlume"), exist_ok=True)
with open(os.path.join(WORK, "config", "Vantlume", "Vantlume.ini"), "w") as f:
    f.write("[Settings]\ngravity=flock\nedge=bounce\n")
settings_before = open(os.path.join(WORK, "config", "Vantlume", "Vantlume.ini")).read()
app = subprocess.Popen([PROGRAM, "/c"], env=env)
try:
    desktop = pyatspi.Registry.getDesktop(0)

    def find_dialog():
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.get_process_id() == app.pid:
                for d in nodes(a):
                    if d.getRole() == pyatspi.ROLE_DIALOG and d.name == "Configuration":
                        return d
        return None

    dialog = wait_for(find_dialog, "the Configuration dialog in the AT-SPI tree")
    application = dialog.parent
    while application.getRole() != pyatspi.ROLE_APPLICATION:
        application = application.parent
    wait_for(lambda: focused(dialog), "a focused control")

    # A screen reader meets one focus: nothing else in the program says it
    # has it (the list's entries while it is closed, say).
    def one_focus(where):
        claim = [f"{called(a)} ({a.getRoleName()})" for a in all_focused(application)]
        check(len(claim) == 1, f"{where}: focused {claim}")

    one_focus("at the opening")
    # It opens on the first place Tab reaches: the chosen gravity.
    check(called(focused(dialog)) == "Flock", f"the dialog opens on {called(focused(dialog))!r}")
    everything = list(nodes(dialog))

    # Every control a user can reach is named, and after its own caption.
    controls = [a for a in everything if a.getState().contains(pyatspi.STATE_FOCUSABLE)
                and a.getRole() in (pyatspi.ROLE_SLIDER, pyatspi.ROLE_COMBO_BOX,
                                    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON,
                                    pyatspi.ROLE_CHECK_BOX)]
    for a in controls:
        check(a.name.strip() != "", f"{a.getRoleName()} without a name ({a.description!r})")
    sliders = sorted(a.name for a in everything if a.getRole() == pyatspi.ROLE_SLIDER)
    check(sliders == ["Bounciness", "Gravity strength", "Number of sprites", "Speed limit"],
          f"sliders named {sliders}")
    for a in everything:
        if a.getRole() == pyatspi.ROLE_SLIDER:
            # Its label first; its group's caption may follow.
            check(labelled_by(a)[:1] == [a.name], f"slider '{a.name}' labelled by {labelled_by(a)}")
    # The list: on AT-SPI a list that cannot be edited goes by its current
    # entry, as the toolkits do; its label comes through the relation.
    combos = [a for a in everything if a.getRole() == pyatspi.ROLE_COMBO_BOX]
    check([a.name for a in combos] == ["(none)"], f"list named {[a.name for a in combos]}")
    check([labelled_by(a)[:1] for a in combos] == [["Presets"]],
          f"list labelled by {[labelled_by(a) for a in combos]}")

    # The two pictures: buttons with a name, their tooltip as description,
    # and a press action.
    pictures = {}
    for a in everything:
        if a.description in ("Click for credits and instructions", "Click Me!!"):
            pictures[a.description] = a
    check(len(pictures) == 2, f"pictures found: {list(pictures)}")
    credits = pictures.get("Click for credits and instructions")
    banner = pictures.get("Click Me!!")
    for picture, name in ((credits, "Credits and instructions"), (banner, "Vantlume web page")):
        if picture is None:
            continue
        check(picture.getRole() == pyatspi.ROLE_PUSH_BUTTON, f"{name}: {picture.getRoleName()}")
        check(picture.name == name, f"picture named {picture.name!r}, not {name!r}")
        check(picture.getState().contains(pyatspi.STATE_FOCUSABLE), f"{name} cannot take the focus")
        check("Press" in actions(picture), f"{name}: actions {list(actions(picture))}")

    # A screen reader's press on the banner opens the web page.
    if banner is not None:
        banner.queryAction().doAction(actions(banner)["Press"])
        wait_for(lambda: [u for u in opened() if u.startswith("http")], "the banner's press opening the web page")

    # Tab walks the places in order: each group top to bottom, the left
    # column's group before the right's, row by row; in a group of option
    # buttons Tab stops at the chosen one.
    expected = ["Flock", "Gravity strength", "Speed limit", "Number of sprites",
                "Adaptive Settings", "Kaleidoscope", "Bouncy bouncy", "Bounciness", "Presets",
                "Save", "Cancel", "Credits and instructions", "Vantlume web page",
                "Technical support"]
    walk = []
    for _ in range(len(expected) + 1):
        key("Tab")
        time.sleep(0.3)
        walk.append(called(focused(dialog)))
        one_focus(f"Tab to {walk[-1]!r}")
    # Wherever the focus starts, one step on the walk is the order of the
    # places, round to where it began.
    walk = walk[1:]
    i = expected.index(walk[0]) if walk[0] in expected else 0
    check(walk == expected[i:] + expected[:i], f"Tab order {walk}")

    # The list opened from the keyboard: the chosen entry has the focus, and
    # once it is closed again the list itself, alone.
    tab_to(dialog, "Presets")
    key("alt+Down")
    entry = wait_for(lambda: [a for a in all_focused(application) if a.getRole() == pyatspi.ROLE_LIST_ITEM],
                     "the open list's entry taking the focus")
    check([a.name for a in entry] == ["(none)"], f"the open list's focused entries {[a.name for a in entry]}")
    key("Escape")
    wait_for(lambda: called(focused(dialog)) == "Presets", "the focus back on the closed list")
    one_focus("the list closed again")

    # Space on the credits strip scrolls it; Enter on the banner opens the page.
    def top(a):
        return a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y

    if credits is not None:
        tab_to(dialog, "Credits and instructions")
        before = top(credits)
        key("space")
        wait_for(lambda: top(credits) < before - 5, "Space on the credits strip scrolling it")
    if banner is not None:
        count = len(opened())
        tab_to(dialog, "Vantlume web page")
        key("Return")
        wait_for(lambda: len(opened()) > count, "Enter on the banner opening the web page")

    # Enter on a control that is not a button presses Save: the settings are
    # written and the saver starts.
    tab_to(dialog, "Gravity strength")
    key("Right")
    key("Return")
    ini = os.path.join(WORK, "config", "Vantlume", "Vantlume.ini")
    wait_for(lambda: "gravstrngth=" in open(ini).read(), "Enter saving the settings")
    check(open(ini).read() != settings_before, "Enter changed nothing in the settings file")
finally:
    app.terminate()
    try:
        app.wait(10)
    except subprocess.TimeoutExpired:
        app.kill()

sys.exit(1 if failures else 0)
