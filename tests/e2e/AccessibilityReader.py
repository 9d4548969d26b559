#!/usr/bin/python3
"""A screen reader's view of one program, through the desktop's accessibility bus.

Run with Debian's Python (pyatspi is a Debian package):

    /usr/bin/python3 AccessibilityReader.py PID

Commands come one a line on descriptor 3; everything is written to standard output,
one line each, as it happens:

    ready                                   listening for events
    event TYPE<TAB>ROLE<TAB>NAME<TAB>DETAIL1<TAB>DATA   an event from the program
    tree N ... then end N                   answer to "tree N": the program's windows
    node DEPTH<TAB>ROLE<TAB>NAME<TAB>STATES<TAB>TEXT<TAB>ACTIONS

"tree N" writes the program's whole accessible tree, depth first; TEXT is the text an
object holds (escaped: backslash, tab and line break), ACTIONS its action names.
"do N PATH ACTION" runs an action of the object at PATH (child indices from the
application, joined by dots) and answers "end N". "extents N PATH" answers with the
object's place on the screen and that of the last visible character of its text:
"extents X Y W H" and "character X Y W H", then "end N". "quit" ends the reader.
"""

import os
import sys

import pyatspi
from gi.repository import Atspi, GLib

PID = int(sys.argv[1])
EVENTS = [
    "focus:",
    "object:state-changed",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:text-changed",
    "object:children-changed",
    "window:activate",
    "window:deactivate",
    "window:create",
]
STATES = {
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_SELECTABLE: "selectable",
    pyatspi.STATE_ENABLED: "enabled",
    pyatspi.STATE_SENSITIVE: "sensitive",
    pyatspi.STATE_VISIBLE: "visible",
    pyatspi.STATE_SHOWING: "showing",
    pyatspi.STATE_MODAL: "modal",
    pyatspi.STATE_ACTIVE: "active",
    pyatspi.STATE_EDITABLE: "editable",
    pyatspi.STATE_READ_ONLY: "read-only",
}


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def escape(text):
    return (text or "").replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


# Roles whose name AT-SPI changed: at-spi 2.56 calls a push button "button".
RENAMED_ROLES = {pyatspi.ROLE_PUSH_BUTTON: "push button"}


def role_of(accessible):
    try:
        role = accessible.getRole()
        return RENAMED_ROLES.get(role) or accessible.getRoleName()
    except Exception:  # an object that went while it was looked at
        return "?"


def name_of(accessible):
    try:
        return accessible.name or ""
    except Exception:
        return ""


def states_of(accessible):
    try:
        states = accessible.getState()
        return ",".join(name for state, name in STATES.items() if states.contains(state))
    except Exception:
        return ""


def text_of(accessible):
    try:
        text = accessible.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return ""


def actions_of(accessible):
    try:
        action = accessible.queryAction()
        return ",".join(action.getName(i) for i in range(action.nActions))
    except Exception:
        return ""


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == PID:
                # Read what the program says now, not what the client library kept of
                # the events it was told.
                app.set_cache_mask(Atspi.Cache.NONE)
                return app
        except Exception:
            continue
    return None


def write_tree(accessible, depth):
    if accessible is None or depth > 30:
        return
    say("node %d\t%s\t%s\t%s\t%s\t%s" % (depth, escape(role_of(accessible)),
                                         escape(name_of(accessible)), states_of(accessible),
                                         escape(text_of(accessible)), actions_of(accessible)))
    try:
        count = accessible.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = accessible.getChildAtIndex(i)
        except Exception:
            continue
        write_tree(child, depth + 1)


def at_path(path):
    target = application()
    for index in path.split("."):
        target = target.getChildAtIndex(int(index))
    return target


def command(line):
    words = line.split()
    if not words:
        return
    if words[0] == "quit":
        pyatspi.Registry.stop()
        return
    number = words[1] if len(words) > 1 else "0"
    if words[0] == "tree":
        say("tree " + number)
        app = application()
        if app is not None:
            write_tree(app, 0)
    elif words[0] == "extents" and len(words) == 3:
        try:
            target = at_path(words[2])
            box = target.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            say("extents %d %d %d %d" % (box.x, box.y, box.width, box.height))
            text = target.queryText()
            last = len(text.getText(0, text.characterCount).rstrip()) - 1
            say("character %d %d %d %d" % tuple(text.getCharacterExtents(last, pyatspi.DESKTOP_COORDS)))
        except Exception as error:
            say("error %s" % escape(str(error)))
    elif words[0] == "do" and len(words) == 4:
        target = application()
        try:
            for index in words[2].split("."):
                target = target.getChildAtIndex(int(index))
            action = target.queryAction()
            for i in range(action.nActions):
                if action.getName(i) == words[3]:
                    action.doAction(i)
        except Exception as error:
            say("error %s" % escape(str(error)))
    say("end " + number)


def on_event(event):
    try:
        if event.host_application is None or event.host_application.get_process_id() != PID:
            return
    except Exception:
        pass
    data = event.any_data
    if not isinstance(data, (str, int)):
        data = name_of(data) if data is not None else ""
    say("event %s\t%s\t%s\t%s\t%s" % (event.type, escape(role_of(event.source)),
                                       escape(name_of(event.source)), event.detail1,
                                       escape(str(data))))


PENDING = [b""]


def on_command(source, condition):
    data = os.read(source, 4096) if condition & GLib.IO_IN else b""
    if not data:
        pyatspi.Registry.stop()
        return False
    PENDING[0] += data
    *lines, PENDING[0] = PENDING[0].split(b"\n")
    for line in lines:
        command(line.decode("utf-8", "replace"))
    return True


def main():
    pyatspi.Registry.registerEventListener(on_event, *EVENTS)
    GLib.io_add_watch(3, GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, on_command)
    GLib.idle_add(lambda: say("ready") and False)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
