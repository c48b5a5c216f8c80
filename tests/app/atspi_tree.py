#!/usr/bin/python3
# Run by the Debian python, which python3-dbus serves.
"""Prints what a screen reader learns of the windows of an application, read from the running
program through the accessibility bus (AT-SPI over D-Bus): one line per object, indented by its
depth, with its role, its name in quotes, its description after "--" when it has one, and the name
of the object that labels it after "label:" when one does. Objects that are not showing are left
out, as a screen reader leaves them, except headers, which it reads with the cells under them.

usage: atspi_tree.py APPLICATION_NAME [WINDOW_NAME]
Prints the application's windows, or only the one named WINDOW_NAME; fails (status 1) when the
application or the window is not on the bus.
"""
import sys

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPS = "org.freedesktop.DBus.Properties"
STATE_SHOWING = 25  # ATSPI_STATE_SHOWING
RELATION_LABELLED_BY = 2  # ATSPI_RELATION_LABELLED_BY


def a11y_bus():
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(
        dbus_interface="org.a11y.Bus")
    return dbus.bus.BusConnection(str(address))


class Node:
    def __init__(self, bus, ref):
        self.bus = bus
        self.ref = (str(ref[0]), str(ref[1]))
        self.obj = bus.get_object(self.ref[0], self.ref[1], introspect=False)

    def prop(self, name):
        return self.obj.Get(ACCESSIBLE, name, dbus_interface=PROPS)

    def name(self):
        return str(self.prop("Name"))

    def description(self):
        return str(self.prop("Description"))

    def role(self):
        return str(self.obj.GetRoleName(dbus_interface=ACCESSIBLE))

    def children(self):
        return [Node(self.bus, r) for r in self.obj.GetChildren(dbus_interface=ACCESSIBLE)]

    def showing(self):
        words = self.obj.GetState(dbus_interface=ACCESSIBLE)
        return bool(words[STATE_SHOWING // 32] & (1 << (STATE_SHOWING % 32)))

    def labelled_by(self):
        for kind, targets in self.obj.GetRelationSet(dbus_interface=ACCESSIBLE):
            if kind == RELATION_LABELLED_BY and targets:
                return Node(self.bus, targets[0]).name()
        return None


def dump(node, depth, out):
    line = "  " * depth + f'{node.role()} "{node.name()}"'
    if node.description():
        line += f" -- {node.description()}"
    label = node.labelled_by()
    if label is not None:
        line += f' label: "{label}"'
    out.append(line)
    for child in node.children():
        # A header is read with the cells under it, even when it is not shown.
        if child.showing() or "header" in child.role():
            dump(child, depth + 1, out)


def main():
    bus = a11y_bus()
    root = Node(bus, ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"))
    apps = [a for a in root.children() if a.name() == sys.argv[1]]
    if not apps:
        print(f"no application {sys.argv[1]!r} on the accessibility bus", file=sys.stderr)
        return 1
    out = []
    for window in apps[-1].children():
        if len(sys.argv) > 2 and window.name() != sys.argv[2]:
            continue
        dump(window, 0, out)
    if not out:
        print(f"no window {sys.argv[2]!r}", file=sys.stderr)
        return 1
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
