#!/usr/bin/python3
"""Reads the windows of one program through the desktop's accessibility bus, as a screen reader does.

Usage: a11y_walk.py PID
Prints one JSON object: "objects", every showing object of the program's windows (role, name, description, states,
whether a label names it, the number of columns of a table, its place on the screen and that of its window), and
"problems", each a showing object that takes the
focus or a click and has no name, or an edit field that neither a label nor a name of its own names.
"""
import json
import sys

import pyatspi

CLICK_ACTIONS = {"press", "click", "activate", "toggle", "jump"}
EDIT_ROLES = {pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_SPIN_BUTTON}
# Items of a list or a table are named by their text, which may rightly be empty (an empty cell).
ITEM_ROLES = {pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM}
MAX_OBJECTS = 4000


def actions(obj):
    try:
        action = obj.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def labelled(obj):
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return True
    return False


def columns(obj):
    try:
        return obj.queryTable().nColumns
    except NotImplementedError:
        return None


def extents(obj):
    try:
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return [box.x, box.y, box.width, box.height]
    except (NotImplementedError, AttributeError):
        return None


def path_of(obj):
    parts = []
    while obj is not None and obj.getRole() != pyatspi.ROLE_APPLICATION:
        parts.append("%s[%s]" % (obj.getRoleName(), obj.name))
        obj = obj.parent
    return " / ".join(reversed(parts))


def walk(app):
    objects, problems = [], []
    # Each object with the window it is in (the application's own children are its windows).
    stack = [(w, w) for w in (app.getChildAtIndex(i) for i in reversed(range(app.childCount)))]
    window_extents = {}
    while stack and len(objects) < MAX_OBJECTS:
        obj, window = stack.pop()
        if obj is None:
            continue
        states = obj.getState()
        if not states.contains(pyatspi.STATE_SHOWING):
            continue
        role = obj.getRole()
        entry = {
            "role": obj.getRoleName(),
            "name": obj.name,
            "description": obj.description,
            "states": [pyatspi.stateToString(s) for s in states.getStates()],
            "labelled": labelled(obj),
            "extents": extents(obj),
        }
        if window is not None:
            key = id(window)
            if key not in window_extents:
                window_extents[key] = extents(window)
            entry["window"] = window_extents[key]
        n = columns(obj)
        if n is not None:
            entry["columns"] = n
            entry["headers"] = [obj.queryTable().getColumnDescription(c) for c in range(n)]
        objects.append(entry)
        if role not in ITEM_ROLES:
            clickable = states.contains(pyatspi.STATE_FOCUSABLE) or CLICK_ACTIONS & set(actions(obj))
            if clickable and not obj.name.strip():
                problems.append("no name: " + path_of(obj))
        # A field between a caption and a unit is named by its own name, the unit being its description: a label
        # would be read in place of that name.
        if role in EDIT_ROLES and states.contains(pyatspi.STATE_EDITABLE) and not entry["labelled"] \
                and not obj.name.strip():
            problems.append("edit field without a label or a name: " + path_of(obj))
        # A table's rows are its data, not controls: its header and first rows are enough.
        count = obj.childCount if role not in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE) else min(obj.childCount, 40)
        stack.extend((obj.getChildAtIndex(i), window) for i in reversed(range(count)))
    return objects, problems


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                objects, problems = walk(app)
                json.dump({"objects": objects, "problems": problems}, sys.stdout, ensure_ascii=False)
                return 0
        except Exception:  # an application that ended while it was asked
            continue
    json.dump({"objects": [], "problems": ["the program is not on the accessibility bus"]}, sys.stdout)
    return 1


if __name__ == "__main__":
    sys.exit(main())
