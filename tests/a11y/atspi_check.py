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
from gi.repository import Atspi, GLib

COURSE, ADMIN, PASSWORD = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def walk(acc, depth=0):
    if acc is None or depth > 60:
        return
    yield acc
    try:
        children = list(acc)
    except Exception:
        return
    for child in children:
        yield from walk(child, depth + 1)


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def until(find, what, timeout=40.0):
    end = time.time() + timeout
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    failures.append("not found: " + what)
    print("FAIL: not found:", what, flush=True)
    sys.exit(1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name.lower().startswith("larendo"):
            return app
    return None


def first(root, predicate):
    for acc in walk(root):
        try:
            if predicate(acc):
                return acc
        except Exception:
            pass
    return None


def named(role, name):
    return lambda acc: acc.getRole() == role and acc.name == name and showing(acc)


def press(acc):
    # A press that opens a modal box answers only when the box closes: go on without the answer.
    try:
        acc.queryAction().doAction(0)
    except GLib.Error:
        pass


def type_into(acc, text):
    acc.queryEditableText().setTextContents(text)


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


Atspi.set_timeout(3000, 15000)
app = until(application, "the program on the bus")
main = until(lambda: first(app, lambda a: a.getRole() == pyatspi.ROLE_FRAME and "Ларендо" in a.name and showing(a)),
             "the main window")

# Every window has a title; the sign-in fields have names.
user = until(lambda: first(main, lambda a: a.getRole() == pyatspi.ROLE_TEXT and a.name == "Пользователь:" and showing(a)),
             "the user name field")
password = until(lambda: first(main, lambda a: a.getRole() == pyatspi.ROLE_PASSWORD_TEXT and showing(a)), "the password field")
check(password.name == "Пароль:", "the password field is named «Пароль:», not %r" % password.name)
for acc in walk(main):
    if acc.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PUSH_BUTTON) and showing(acc):
        check(acc.name.strip() != "", "a %s in sight has a name" % acc.getRoleName())

# The administrator: the test log as text.
type_into(user, ADMIN)
type_into(password, PASSWORD)
press(until(lambda: first(main, named(pyatspi.ROLE_PUSH_BUTTON, "Далее>>")), "«Далее>>»"))
press(until(lambda: first(main, lambda a: a.getRole() == pyatspi.ROLE_MENU_ITEM and a.name == "Отчет по проведению тестов"),
            "the menu item of the test log"))
log = until(lambda: first(main, lambda a: a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and a.name == "Отчет по проведению тестов"
                          and showing(a)), "the test-log view")
with open(COURSE + "/data/otchet.txt", encoding="cp1251") as f:
    expected = f.read().replace("\r\n", "\n").rstrip("\n")
check(text_of(log) == expected, "the log view's text is the log: %r…" % text_of(log)[:80])
t = log.queryText()
line, start, end = t.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)
check(line.rstrip("\n") == expected.split("\n")[0], "the line at the caret is the first line: %r" % line)
check(any(acc.getRole() == pyatspi.ROLE_SCROLL_BAR and showing(acc) for acc in walk(log)), "the long log shows a scroll bar")

# A student in a test: the answers are announced with their question.
press(until(lambda: first(main, lambda a: a.getRole() == pyatspi.ROLE_MENU_ITEM and a.name == "Сменить пользователя"),
            "«Сменить пользователя»"))
until(lambda: first(app, lambda a: a.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and showing(a)), "the question")
ok = first(app, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name in ("OK", "ОК") and showing(a))
press(ok)
user = until(lambda: first(main, lambda a: a.getRole() == pyatspi.ROLE_TEXT and a.name == "Пользователь:" and showing(a)),
             "the user name field again")
type_into(user, "Студент")
type_into(first(main, lambda a: a.getRole() == pyatspi.ROLE_PASSWORD_TEXT and showing(a)), "pw")
press(first(main, named(pyatspi.ROLE_PUSH_BUTTON, "Новый пользователь")))
box = until(lambda: first(app, lambda a: a.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and showing(a)), "the box")
check(box.name != "" and box.name not in ("Information", "Warning", "Error"), "a box is titled in Russian: %r" % box.name)
press(first(box, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON))
press(first(main, named(pyatspi.ROLE_PUSH_BUTTON, "Далее>>")))
press(until(lambda: first(main, lambda a: a.getRole() == pyatspi.ROLE_MENU_ITEM and a.name == "Тестирование №1"), "test 1"))
answers = until(lambda: [a for a in walk(main) if a.getRole() == pyatspi.ROLE_RADIO_BUTTON and showing(a)] or None,
                "the answers")
check(len(answers) == 5, "five answers in sight")
for a in answers:
    check(a.name == a.name.rstrip(), "no answer's name ends with a blank: %r" % a.name)
    told = a.name + " " + a.description + " " + (a.parent.name if a.parent else "")
    check("Вопрос 1 из" in told, "the answer %r is told with its question: %r" % (a.name, told))

print("checked; %d failures" % len(failures), flush=True)
sys.exit(1 if failures else 0)
