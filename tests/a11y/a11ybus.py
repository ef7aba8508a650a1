# The program as a screen reader finds it on the accessibility bus: its
# objects in sight, found by role and name, and pressed through the bus. The
# checks that use it record what failed in `failures`.
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


# Every object asked is a round trip to the program: what is in sight is read
# without descending into hidden views, whose children are hidden too.
def walk(acc, in_sight=True, depth=0):
    if acc is None or depth > 60 or (in_sight and not showing(acc)):
        return
    yield acc
    try:
        children = list(acc)
    except Exception:
        return
    for child in children:
        yield from walk(child, in_sight, depth + 1)


def until(find, what, timeout=40.0):
    end = time.time() + timeout
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.05)
    failures.append("not found: " + what)
    print("FAIL: not found:", what, flush=True)
    sys.exit(1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name.lower().startswith("larendo"):
            return app
    return None


def first(root, predicate, in_sight=True):
    for acc in walk(root, in_sight):
        try:
            if predicate(acc):
                return acc
        except Exception:
            pass
    return None


def named(role, name):
    return lambda acc: acc.getRole() == role and acc.name == name


# A menu's items are there while the menu is closed, out of sight.
def menu_item(root, name):
    return first(root, named(pyatspi.ROLE_MENU_ITEM, name), in_sight=False)


def box_in_sight(app):
    return first(app, lambda a: a.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG))


def main_window(app):
    return first(app, lambda a: a.getRole() == pyatspi.ROLE_FRAME and "Ларендо" in a.name)


_bus = None


def accessibility_bus():
    global _bus
    if _bus is None:
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                    GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        _bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
    return _bus


def press(acc):
    # A press that opens a modal box answers only when the box closes, so the
    # press is sent without waiting for an answer, on a connection of its own
    # (presses reach the program in the order sent); what it does is waited for.
    message = Gio.DBusMessage.new_method_call(acc.app.bus_name,
                                              acc.path, "org.a11y.atspi.Action", "DoAction")
    message.set_body(GLib.Variant("(i)", (0,)))
    message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
    accessibility_bus().send_message(message, Gio.DBusSendMessageFlags.NONE)
    accessibility_bus().flush_sync(None)


def type_into(acc, text):
    acc.queryEditableText().setTextContents(text)


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


# Events registered with pyatspi arrive while the main loop turns.
def turn_events():
    while GLib.MainContext.default().iteration(False):
        pass
