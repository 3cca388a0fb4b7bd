#!/usr/bin/python3
"""Prints the accessibility tree of one application as a screen reader sees it through AT-SPI:
one line per object, "role|name|states", indented by depth. Waits (a few seconds) until the
application is on the bus and its tree holds the named object.

    atspi_tree.py APPLICATION_NAME [NAME_TO_WAIT_FOR]
"""
import sys
import time

import pyatspi


def walk(node, depth, out):
    try:
        role = node.getRoleName()
        name = node.name or ""
        states = node.getState()
        flags = [n for n, s in (("showing", pyatspi.STATE_SHOWING), ("focusable", pyatspi.STATE_FOCUSABLE),
                                ("focused", pyatspi.STATE_FOCUSED)) if states.contains(s)]
    except Exception:  # an object that went away while we looked
        return
    out.append("%s%s|%s|%s" % ("  " * depth, role, name.replace("\n", " "), ",".join(flags)))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)


def main():
    app_name = sys.argv[1]
    wanted = sys.argv[2] if len(sys.argv) > 2 else None
    lines = []
    for _ in range(50):
        desktop = pyatspi.Registry.getDesktop(0)
        lines = []
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == app_name:
                walk(app, 0, lines)
        if lines and (wanted is None or any("|%s|" % wanted in l for l in lines)):
            break
        time.sleep(0.2)
    print("\n".join(lines))
    return 0 if lines else 1


if __name__ == "__main__":
    sys.exit(main())
