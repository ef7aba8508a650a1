#!/usr/bin/python3
# What Orca says while a student, then a teacher, use the program with the
# keyboard: the sign-in password as stars, the next question after an answer
# by a digit, by Enter and by a letter, the last minute and the end of the
# time, and in the grade sheet the grade under the cursor. What Orca said is
# read from its debug log, where every utterance it hands to the speech
# server stands as "SPEECH OUTPUT: '…'". Keys go through the X server
# (xdotool), as a keyboard's would; steps that are not under test (a menu
# item) are taken over the accessibility bus. Every wait is for a condition.
# Arguments: the course folder, Orca's debug log.
import html
import re
import subprocess
import sys
import time

import pyatspi
from a11ybus import (application, box_in_sight, check, failures, first, main_window, menu_item, named, press, text_of,
                     until)
from gi.repository import Atspi

COURSE, ORCA_LOG = sys.argv[1], sys.argv[2]
UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\{", re.S)


def plain(text):
    return " ".join(text.split())


class Orca:
    """Orca's debug log from a mark on: what it said, and where its focus is."""

    def __init__(self, path):
        self.path = path
        self.mark = 0

    def log(self):
        with open(self.path, "rb") as f:
            return f.read()

    def since_mark(self):
        return self.log()[self.mark:].decode("utf-8", "replace")

    def set_mark(self):
        self.mark = len(self.log())

    def said(self):
        return [plain(u) for u in UTTERANCE.findall(self.since_mark())]

    def wait(self, found, what, timeout):
        end = time.time() + timeout
        while time.time() < end:
            result = found()
            if result:
                return result
            time.sleep(0.1)
        failures.append(what)
        print("FAIL:", what, "; Orca said since:", self.said(), flush=True)
        return None

    # The first utterance since the mark that has every phrase in it.
    def hear(self, *phrases, timeout=60.0):
        wanted = [plain(p).casefold() for p in phrases]

        def heard():
            for u in self.said():
                if all(p in u.casefold() for p in wanted):
                    return u
            return None
        return self.wait(heard, "Orca says %r" % (phrases,), timeout)

    # Orca's focus (its "locus") moved to an object of that role whose name
    # starts so; keys typed before Orca has followed the focus are echoed as
    # in the control left.
    def follows(self, role, name, timeout=60.0):
        pattern = re.compile(r"Changing locusOfFocus from .*? to \[%s \| %s" % (re.escape(role), re.escape(name)))
        return self.wait(lambda: pattern.search(self.since_mark()), "Orca follows the focus to %s %r" % (role, name),
                         timeout)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "150", *names], check=True)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "150", text], check=True)


# A menu in the menu bar, there once the person signed in may use it.
def menu_bar_item(window, name):
    return first(window, lambda a: a.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM) and a.name == name)


def done():
    print("checked; %d failures" % len(failures), flush=True)
    sys.exit(1 if failures else 0)


orca = Orca(ORCA_LOG)
Atspi.set_timeout(3000, 15000)
app = until(application, "the program on the bus", timeout=120)
orca.hear("Титульный лист")
keys("Escape")
main = until(lambda: main_window(app), "the main window", timeout=120)

# A student registers. The password is echoed as the stars the field shows.
if not orca.follows("text", "Пользователь:"):
    done()
typed("Ivanov")
orca.set_mark()
keys("Tab")
if not orca.follows("password text", "Пароль:"):
    done()
orca.set_mark()
typed("qz7")
keys("Tab")
orca.follows("push button", "Далее")
said = orca.said()
letters = [u for u in said if u.strip() in ("q", "z", "7") or "qz7" in u]
check(not letters, "the password typed is not spoken: Orca said %r" % letters)
check("*" in said, "each character of the password is echoed as a star: Orca said %r" % said)
orca.set_mark()
keys("Tab")
orca.follows("push button", "Новый пользователь")
orca.set_mark()
keys("space")
orca.hear("Пользователь зарегистрирован")
keys("Return")
orca.follows("push button", "Новый пользователь")
orca.set_mark()
keys("shift+Tab")
orca.follows("push button", "Далее")
keys("space")
until(lambda: menu_bar_item(main, "Содержание"), "the student's menus")

# Test 1 has one minute: its last minute begins at the first tick of its clock.
orca.set_mark()
press(until(lambda: menu_item(main, "Тестирование №1"), "test 1"))
orca.hear("Вопрос 1 из 12")
orca.hear("Осталась одна минута")
question = until(lambda: first(main, named(pyatspi.ROLE_TEXT, "Вопрос:")), "the question's text")

# The next question is spoken however the answer was given, the focus staying on answer A.
for number, key in ((2, "2"), (3, "Return"), (4, "c")):
    orca.set_mark()
    keys(key)
    heard = orca.hear("Вопрос %d из 12" % number, timeout=15)
    shown = text_of(question)
    check(heard is None or plain(shown) in heard, "question %d is spoken after %s: %r, heard %r" % (number, key, shown, heard))

# The time runs out: the end of the time and the result are spoken.
orca.set_mark()
orca.hear("Результат тестирования", timeout=120)
orca.hear("Время на тест истекло", "правильных ответов")
keys("Return")
until(lambda: None if box_in_sight(app) else True, "the result box closed")

# The teacher in the grade sheet: moving across says the column and the
# grade; moving up or down reads the row, the grade under the cursor with it.
orca.set_mark()
press(until(lambda: menu_item(main, "Сменить пользователя"), "«Сменить пользователя»"))
orca.follows("push button", "OK")
orca.set_mark()
keys("Return")
orca.follows("text", "Пользователь:")
typed("admin")
orca.set_mark()
keys("Tab")
orca.follows("password text", "Пароль:")
typed("12345")
keys("Return")
until(lambda: menu_bar_item(main, "Администрирование"), "the teacher's menus")
orca.set_mark()
press(until(lambda: menu_item(main, "Ведомость"), "the grade sheet"))
orca.follows("table", "Ведомость")
sheet = until(lambda: first(app, named(pyatspi.ROLE_TABLE, "Ведомость")), "the grade sheet's table")
grade = sheet.queryTable().getAccessibleAt(0, 1).name  # Ivanov's in test 1
orca.set_mark()
keys("Down")
orca.follows("table cell", "Средний балл")
orca.set_mark()
keys("Right")
orca.hear("Тест №1")
orca.set_mark()
keys("Up")
orca.hear("Ivanov")
orca.wait(lambda: grade in [u.rstrip(".") for u in orca.said()],
          "moving up reads the row with the grade under the cursor (%r)" % grade, 20)

# A lecture from the menu: Orca follows the focus into its text, named by its
# title, and reads on from there into its first paragraph.
with open(COURSE + "/data/info/lig-1.html", encoding="cp1251") as f:
    page = f.read()
def words(markup):
    return " ".join(html.unescape(re.sub(r"<[^>]+>", "", markup)).split())


title = words(re.search(r"<title>(.*?)</title>", page, re.S).group(1))
paragraphs = [words(p) for p in re.findall(r"<p[^>]*>(.*?)</p>", page, re.S)]
opening = next(p for p in paragraphs if len(p) > 200)
keys("Escape")
orca.set_mark()
press(until(lambda: first(main, lambda a: a.getRole() == pyatspi.ROLE_MENU_ITEM and a.name.startswith("1. Научно"),
                          in_sight=False), "the menu item of the first lecture"))
orca.hear(title)
# Line by line down the text, as a reader goes: the first paragraph is heard.
start = " ".join(opening.split()[:4])
orca.set_mark()
for _ in range(40):
    keys("Down")
    if any(start in u for u in orca.said()):
        break
orca.hear(start, timeout=10)
done()
