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
from a11ybus import (application, box_in_sight, check, failures, first, main_window, menu_item, named, press,
                     text_of, turn_events, type_into, until, walk)
from gi.repository import Atspi

COURSE, ADMIN, PASSWORD = sys.argv[1], sys.argv[2], sys.argv[3]

Atspi.set_timeout(3000, 15000)
app = until(application, "the program on the bus")
# The title screen closes on Esc as on its timer; pressing it spares the wait.
title = until(lambda: first(app, lambda a: a.getRole() == pyatspi.ROLE_DIALOG), "the title screen")
check(title.name.strip() != "", "the title screen has a title")
Atspi.generate_keyboard_event(0xFF1B, None, Atspi.KeySynthType.SYM)  # Escape
main = until(lambda: main_window(app), "the main window")

# Every window has a title; the sign-in fields have names.
user = until(lambda: first(main, named(pyatspi.ROLE_TEXT, "Пользователь:")), "the user name field")
password = until(lambda: first(main, lambda a: a.getRole() == pyatspi.ROLE_PASSWORD_TEXT), "the password field")
check(password.name == "Пароль:", "the password field is named «Пароль:», not %r" % password.name)
for acc in walk(main):
    if acc.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PUSH_BUTTON):
        check(acc.name.strip() != "", "a %s in sight has a name" % acc.getRoleName())

# What a text change of a password field carries is what a screen reader
# echoes of the typing: stars, never the characters.
told_of_password = []


def on_text_changed(event):
    try:
        if event.source.getRole() == pyatspi.ROLE_PASSWORD_TEXT:
            told_of_password.append(str(event.any_data))
    except Exception:
        pass


pyatspi.Registry.registerEventListener(on_text_changed, "object:text-changed")

# The administrator: the test log as text.
type_into(user, ADMIN)
type_into(password, PASSWORD)
end = time.time() + 20
while not told_of_password and time.time() < end:
    turn_events()
    time.sleep(0.05)
check(told_of_password and all(set(t) <= {"*"} for t in told_of_password),
      "a password typed is told as stars: %r" % told_of_password)
pyatspi.Registry.deregisterEventListener(on_text_changed, "object:text-changed")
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

# What a screen reader is sent while the test runs: a notification shown (an
# alert shown without a window of its own Orca passes over), and any renaming.
heard = []
renamed = []


def on_showing(event):
    try:
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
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
        turn_events()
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
check(hear("Осталась одна минута"), "the last minute is announced as a notification: heard %r" % heard)
timer = first(main, lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name == "Оставшееся время")
check(timer is not None, "the time left is a label named «Оставшееся время»")
check(not any(n.startswith("Осталось времени") for n in renamed), "the clock renames nothing: %r" % renamed[:5])

# An answer by its digit leaves the focus where it was: the next question is announced.
Atspi.generate_keyboard_event(ord("2"), None, Atspi.KeySynthType.SYM)
check(hear("Вопрос 2 из"), "the next question is announced after an answer: heard %r" % heard)

print("checked; %d failures" % len(failures), flush=True)
sys.exit(1 if failures else 0)
