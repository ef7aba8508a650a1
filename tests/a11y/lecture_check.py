#!/usr/bin/python3
# A lecture read over the accessibility bus, as a screen reader reads it: once
# a lecture is chosen from the menu, the object with the keyboard focus is the
# lecture's text, named by the lecture's title, and its text (what say-all
# reads) is the lecture's, from its first paragraph on.
# Arguments: the course folder, the administrator's login and password.
import html
import re
import sys
import time

import pyatspi
from a11ybus import application, check, failures, first, main_window, named, text_of, turn_events, until
from gi.repository import Atspi

COURSE, ADMIN, PASSWORD = sys.argv[1], sys.argv[2], sys.argv[3]


# The object a screen reader is on: the last to be told as taking the focus, as
# a screen reader hears it (widgets that hand their focus on to another say
# they have it too, so the states alone do not tell).
focus = []


def on_focus(event):
    if event.detail1 == 1:
        focus.append(event.source)


def focus_holder():
    turn_events()
    return focus[-1] if focus else None


def words(text):
    return " ".join(html.unescape(re.sub(r"<[^>]+>", "", text)).split())


# What a reader hears first: the lecture's title and its opening paragraphs.
with open(COURSE + "/data/info/lig-1.html", encoding="cp1251") as f:
    page = f.read()
title = words(re.search(r"<title>(.*?)</title>", page, re.S).group(1))
paragraphs = [words(p) for p in re.findall(r"<p[^>]*>(.*?)</p>", page, re.S)]
opening = next(p for p in paragraphs if len(p) > 200)

Atspi.set_timeout(3000, 15000)
app = until(application, "the program on the bus")
until(lambda: first(app, lambda a: a.getRole() == pyatspi.ROLE_DIALOG), "the title screen")
Atspi.generate_keyboard_event(0xFF1B, None, Atspi.KeySynthType.SYM)  # Escape
main = until(lambda: main_window(app), "the main window")

user = until(lambda: first(main, named(pyatspi.ROLE_TEXT, "Пользователь:")), "the user name field")
# Under a bare X server nothing makes the window active, as a desktop would:
# a click on a label does.
label = first(main, lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name != "")
box = label.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c")
until(lambda: True if main.getState().contains(pyatspi.STATE_ACTIVE) else None, "the main window active")
pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
user.queryEditableText().setTextContents(ADMIN)
first(main, lambda a: a.getRole() == pyatspi.ROLE_PASSWORD_TEXT).queryEditableText().setTextContents(PASSWORD)
first(main, named(pyatspi.ROLE_PUSH_BUTTON, "Далее>>")).queryAction().doAction(0)
lecture = until(lambda: first(main, lambda a: a.getRole() == pyatspi.ROLE_MENU_ITEM and a.name.startswith("1. Научно"),
                              in_sight=False), "the menu item of the first lecture")
lecture.queryAction().doAction(0)

end = time.time() + 40
while ((text := focus_holder()) is None or text.name != title) and time.time() < end:
    time.sleep(0.05)
if text is None or text.name != title:
    print("FAIL: the focus is not on the lecture named %r but on %s" % (
        title, "a %s named %r" % (text.getRoleName(), text.name) if text else "nothing in the window"), flush=True)
    sys.exit(1)
check(text.getRole() == pyatspi.ROLE_TEXT, "the focused lecture is text, not a %s" % text.getRoleName())
read = words(text_of(text))
check(read.startswith(title), "the text begins with the lecture's title: %r…" % read[:80])
check(opening in read, "the text holds the lecture's first paragraph %r…" % opening[:60])
check(read.find(opening) < read.find(paragraphs[-1]), "the paragraphs in their order")

print("checked; %d failures" % len(failures), flush=True)
sys.exit(1 if failures else 0)
