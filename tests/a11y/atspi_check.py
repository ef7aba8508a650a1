#!/usr/bin/python3
# Reads the running program over the accessibility bus, as a screen reader
# does: every window titled, every field named, the test-log view's lines as
# text, and a test's answers announced with their question. Driven through the
# same bus: text typed into the fields, buttons and menu items pressed.
# Arguments: the course folder (to read the log back), the administrator's
# login and password.
import sys
import time

import pyatspi
from gi.repository import Atspi, Gio, GLib

COURSE, ADMIN, PASSWORD = sys.argv[1], sys.argv[2], sys.argv[3]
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


Atspi.set_timeout(3000, 15000)
app = until(application, "the program on the bus")
# The title screen closes on Esc as on its timer; pressing it spares the wait.
title = until(lambda: first(app, lambda a: a.getRole() == pyatspi.ROLE_DIALOG), "the title screen")
check(title.name.strip() != "", "the title screen has a title")
Atspi.generate_keyboard_event(0xFF1B, None, Atspi.KeySynthType.SYM)  # Escape
main = until(lambda: first(app, lambda a: a.getRole() == pyatspi.ROLE_FRAME and "Ларендо" in a.name), "the main window")

# Every window has a title; the sign-in fields have names.
user = until(lambda: first(main, named(pyatspi.ROLE_TEXT, "Пользователь:")), "the user name field")
password = until(lambda: first(main, lambda a: a.getRole() == pyatspi.ROLE_PASSWORD_TEXT), "the password field")
check(password.name == "Пароль:", "the password field is named «Пароль:», not %r" % password.name)
for acc in walk(main):
    if acc.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PUSH_BUTTON):
        check(acc.name.strip() != "", "a %s in sight has a name" % acc.getRoleName())

# The administrator: the test log as text.
type_into(user, ADMIN)
type_into(password, PASSWORD)
press(until(lambda: first(main, named(pyatspi.ROLE_PUSH_BUTTON, "Далее>>")), "«Далее>>»"))
press(until(lambda: menu_item(main, "Отчет по проведению тестов"), "the menu item of the test log"))
log = until(lambda: first(main, lambda a: a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
                          and a.name == "Отчет по проведению тестов"), "the test-log view")
with open(COURSE + "/data/otchet.txt", encoding="cp1251") as f:
    expected = f.read().replace("\r\n", "\n").rstrip("\n")
check(text_of(log) == expected, "the log view's text is the log: %r…" % text_of(log)[:80])
t = log.queryText()
line, start, end = t.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)
check(line.rstrip("\n") == expected.split("\n")[0], "the line at the caret is the first line: %r" % line)
check(any(acc.getRole() == pyatspi.ROLE_SCROLL_BAR for acc in walk(log)), "the long log shows a scroll bar")

# A student in a test: the answers are announced with their question.
press(until(lambda: menu_item(main, "Сменить пользователя"), "«Сменить пользователя»"))
question = until(lambda: box_in_sight(app), "the question")
press(first(question, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name in ("OK", "ОК")))
user = until(lambda: first(main, named(pyatspi.ROLE_TEXT, "Пользователь:")), "the user name field again")
type_into(user, "Студент")
type_into(first(main, lambda a: a.getRole() == pyatspi.ROLE_PASSWORD_TEXT), "pw")
press(first(main, named(pyatspi.ROLE_PUSH_BUTTON, "Новый пользователь")))
box = until(lambda: box_in_sight(app), "the box")
check(box.name != "" and box.name not in ("Information", "Warning", "Error"), "a box is titled in Russian: %r" % box.name)
press(first(box, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON))
until(lambda: None if box_in_sight(app) else True, "the box closed")
press(first(main, named(pyatspi.ROLE_PUSH_BUTTON, "Далее>>")))

# What a screen reader is sent while the test runs: an alert shown, and any renaming.
heard = []
renamed = []


def on_showing(event):
    try:
        if event.detail1 == 1 and event.source.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_NOTIFICATION):
            heard.append(event.source.name)
    except Exception:
        pass


def on_renamed(event):
    try:
        if event.source.getRole() == pyatspi.ROLE_LABEL:
            renamed.append(event.source.name)
    except Exception:
        pass


pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
pyatspi.Registry.registerEventListener(on_renamed, "object:property-change:accessible-name")


def hear(what, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        while GLib.MainContext.default().iteration(False):
            pass
        if any(what in h for h in heard):
            return True
        time.sleep(0.05)
    return False


press(until(lambda: menu_item(main, "Тестирование №1"), "test 1"))
answers = until(lambda: [a for a in walk(main) if a.getRole() == pyatspi.ROLE_RADIO_BUTTON] or None, "the answers")
check(len(answers) == 5, "five answers in sight")
for a in answers:
    check(a.name == a.name.rstrip(), "no answer's name ends with a blank: %r" % a.name)
    told = a.name + " " + a.description + " " + (a.parent.name if a.parent else "")
    check("Вопрос 1 из" in told, "the answer %r is told with its question: %r" % (a.name, told))

# Test 1 has one minute: its last minute is announced at the first tick, and
# the clock, ticking meanwhile, renames nothing.
check(hear("Осталась одна минута"), "the last minute is announced as an alert: heard %r" % heard)
timer = first(main, lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name == "Оставшееся время")
check(timer is not None, "the time left is a label named «Оставшееся время»")
check(not any(n.startswith("Осталось времени") for n in renamed), "the clock renames nothing: %r" % renamed[:5])

print("checked; %d failures" % len(failures), flush=True)
sys.exit(1 if failures else 0)
