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
from gi.repository import Atspi, GLib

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


def walk(acc, depth=0):
    if acc is None or depth > 60 or not showing(acc):
        return
    yield acc
    try:
        children = list(acc)
    except Exception:
        return
    for child in children:
        yield from walk(child, depth + 1)


def first(root, predicate, in_sight=True):
    for acc in (walk(root) if in_sight else everything(root)):
        try:
            if predicate(acc):
                return acc
        except Exception:
            pass
    return None


# A menu's items are there while the menu is closed, out of sight.
def everything(acc, depth=0):
    if acc is None or depth > 60:
        return
    yield acc
    try:
        children = list(acc)
    except Exception:
        return
    for child in children:
        yield from everything(child, depth + 1)


def until(find, what, timeout=40.0):
    end = time.time() + timeout
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.05)
    print("FAIL: not found:", what, flush=True)
    sys.exit(1)


def named(role, name):
    return lambda acc: acc.getRole() == role and acc.name == name


# The object a screen reader is on: the last to be told as taking the focus, as
# a screen reader hears it (widgets that hand their focus on to another say
# they have it too, so the states alone do not tell).
focus = []


def on_focus(event):
    if event.detail1 == 1:
        focus.append(event.source)


def focus_holder():
    while GLib.MainContext.default().iteration(False):
        pass
    return focus[-1] if focus else None


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def words(text):
    return " ".join(html.unescape(re.sub(r"<[^>]+>", "", text)).split())


# What a reader hears first: the lecture's title and its opening paragraphs.
with open(COURSE + "/data/info/lig-1.html", encoding="cp1251") as f:
    page = f.read()
title = words(re.search(r"<title>(.*?)</title>", page, re.S).group(1))
paragraphs = [words(p) for p in re.findall(r"<p[^>]*>(.*?)</p>", page, re.S)]
opening = next(p for p in paragraphs if len(p) > 200)

Atspi.set_timeout(3000, 15000)
app = until(lambda: next((a for a in pyatspi.Registry.getDesktop(0)
                          if a is not None and a.name.lower().startswith("larendo")), None), "the program on the bus")
until(lambda: first(app, lambda a: a.getRole() == pyatspi.ROLE_DIALOG), "the title screen")
Atspi.generate_keyboard_event(0xFF1B, None, Atspi.KeySynthType.SYM)  # Escape
main = until(lambda: first(app, lambda a: a.getRole() == pyatspi.ROLE_FRAME and "Ларендо" in a.name), "the main window")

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
