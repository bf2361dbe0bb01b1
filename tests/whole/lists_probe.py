# A plug-in the whole-program tests lay beside the program's own: it reads
# what the job and worker lists show, row by row and cell by cell as their
# views hold them, and does what a user does to them (types a filter, adds
# a grouping level, clicks a header, reloads). The test asks through files
# in PROBE_DIR (the line above this text names it): it writes
# "ask.N" (a JSON object: {"do": "dump" | "search" | "level" | "sort" |
# "expand" | "reload", ...}) and the plug-in answers "answer.N" (JSON), written whole
# under another name first. Requests are taken in the order of N, once
# each, a few times a second, on the GUI thread as a user's steps are.
import json
import os

from PySide2 import QtCore, QtWidgets

_next = [1]
# A stalled or absent test leaves the plug-in asking for nothing more than
# one file's state at each look.
_LOOK_MS = 100


def _views():
    """The list views by their dock's title (the main job list is "Jobs")."""
    found = []
    for top in QtWidgets.QApplication.topLevelWidgets():
        for view in top.findChildren(QtWidgets.QTreeView, "modelTreeView"):
            dock = view.parent()
            while dock is not None and not isinstance(dock, QtWidgets.QDockWidget):
                dock = dock.parent()
            title = dock.windowTitle().strip() if dock is not None else ""
            found.append((title, dock, view))
    # The lists the user sees first: a hidden dock may carry the same title.
    found.sort(key=lambda t: not t[2].isVisible())
    return found


def _text(value):
    return "" if value is None else str(value)


def _rows(model, parent, columns, depth, out):
    for r in range(model.rowCount(parent)):
        first = model.index(r, 0, parent)
        cells = [_text(model.data(model.index(r, c, parent))) for c in range(columns)]
        out.append({"depth": depth, "cells": cells, "children": model.rowCount(first)})
        _rows(model, first, columns, depth + 1, out)


def _dump():
    lists = []
    for title, dock, view in _views():
        model = view.model()
        if model is None:
            continue
        columns = model.columnCount(QtCore.QModelIndex())
        headers = [_text(model.headerData(c, QtCore.Qt.Horizontal)) for c in range(columns)]
        header = view.header()
        rows = []
        _rows(model, QtCore.QModelIndex(), columns, 0, rows)
        levels = [b.currentText() for b in dock.findChildren(QtWidgets.QComboBox)
                  if b.objectName() != "presetCombo"]
        lists.append({
            "title": title,
            "visible": view.isVisible(),
            "levels": levels,
            "headers": headers,
            "sortColumn": header.sortIndicatorSection(),
            "sortOrder": int(header.sortIndicatorOrder()),
            "rows": rows,
        })
    return {"lists": lists}


def _dock(title):
    for t, dock, view in _views():
        if t == title:
            return dock, view
    raise LookupError("no list titled %r" % title)


def _do(ask):
    what = ask.get("do")
    if what == "dump":
        return _dump()
    dock, view = _dock(ask.get("list", "Jobs"))
    if what == "search":
        field = dock.findChild(QtWidgets.QLineEdit, "searchText")
        field.setText(ask["text"])
        return {"done": True}
    if what == "level":
        dock.findChild(QtWidgets.QToolButton, "addLevelButton").released.emit()
        boxes = [b for b in dock.findChildren(QtWidgets.QComboBox) if b.objectName() != "presetCombo"]
        if not boxes:
            raise LookupError("no level box")
        box = boxes[-1]
        index = box.findText(ask["level"])
        if index < 0:
            raise LookupError("no level %r among %r" % (ask["level"],
                                                       [box.itemText(i) for i in range(box.count())]))
        box.setCurrentIndex(index)
        return {"done": True, "boxes": len(boxes)}
    if what == "sort":
        model = view.model()
        for c in range(model.columnCount(QtCore.QModelIndex())):
            if _text(model.headerData(c, QtCore.Qt.Horizontal)) == ask["column"]:
                order = QtCore.Qt.DescendingOrder if ask.get("descending") else QtCore.Qt.AscendingOrder
                view.header().setSortIndicator(c, order)
                return {"done": True}
        raise LookupError("no column %r" % ask["column"])
    if what == "expand":
        view.expandAll()
        return {"done": True}
    if what == "reload":
        dock.findChild(QtWidgets.QToolButton, "resetButton").click()
        return {"done": True}
    raise LookupError("unknown request %r" % what)


def _look():
    for _ in range(8):  # a few requests a look at most
        ask_path = os.path.join(PROBE_DIR, "ask.%d" % _next[0])  # noqa: F821
        if not os.path.exists(ask_path):
            return
        try:
            with open(ask_path, encoding="utf-8") as f:
                answer = _do(json.load(f))
        except Exception as e:  # the test reads what went wrong
            answer = {"error": "%s: %s" % (type(e).__name__, e)}
        part = os.path.join(PROBE_DIR, "answer.%d.part" % _next[0])
        with open(part, "w", encoding="utf-8") as f:
            json.dump(answer, f)
        os.replace(part, os.path.join(PROBE_DIR, "answer.%d" % _next[0]))
        _next[0] += 1


def _start():
    # The program may run a plug-in file in more than one of its contexts:
    # one probe answers, the others would take the same requests again.
    app = QtCore.QCoreApplication.instance()
    if app.property("vnListsProbe"):
        return None
    app.setProperty("vnListsProbe", True)
    timer = QtCore.QTimer(app)
    timer.setInterval(_LOOK_MS)
    timer.timeout.connect(_look)
    timer.start()
    return timer


_timer = _start()
