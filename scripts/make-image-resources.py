#!/usr/bin/python3
"""Draws the placeholder pictures and media icons of resources/ (run from the
top of the tree with Debian's python3, which has PySide2). The files are
committed; run this again only to change their look."""
import os
import sys

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
from PySide2.QtCore import QPointF, QRectF, Qt
from PySide2.QtGui import QColor, QFont, QGuiApplication, QImage, QPainter, QPainterPath, QPen, QPolygonF

app = QGuiApplication(sys.argv)
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


def canvas(w, h, fill=Qt.transparent):
    image = QImage(w, h, QImage.Format_ARGB32)
    image.fill(fill)
    p = QPainter(image)
    p.setRenderHint(QPainter.Antialiasing)
    return image, p


def placeholder(name, text, accent):
    image, p = canvas(200, 112, QColor(34, 34, 34))
    p.setPen(QPen(QColor(*accent), 3))
    p.drawRect(QRectF(1.5, 1.5, 197, 109))
    font = QFont("Roboto", 14)
    font.setBold(True)
    p.setFont(font)
    p.setPen(QColor(*accent))
    p.drawText(QRectF(0, 0, 200, 112), Qt.AlignCenter, text)
    p.end()
    image.save(os.path.join(root, "images", name))


placeholder("error.png", "Unreadable image", (220, 70, 60))
placeholder("missingArtwork.png", "Missing artwork", (150, 150, 150))
placeholder("caching.png", "Caching...", (90, 160, 220))

image, p = canvas(32, 32)
p.setPen(Qt.NoPen)
p.setBrush(QColor(240, 190, 40))
p.drawPolygon(QPolygonF([QPointF(16, 2), QPointF(30, 29), QPointF(2, 29)]))
p.setBrush(QColor(30, 30, 30))
p.drawRect(QRectF(14.5, 10, 3, 11))
p.drawEllipse(QRectF(14.5, 23, 3, 3))
p.end()
image.save(os.path.join(root, "images", "warning.png"))

GREY = QColor(200, 200, 200)


def icon(name, draw, w=92, h=40):
    # Drawn at four times the size the media buttons show them (23 x 10 and
    # 16 x 10), filling the height, so that they stay bold when scaled down.
    image, p = canvas(w, h)
    p.setPen(Qt.NoPen)
    p.setBrush(GREY)
    draw(p)
    p.end()
    image.save(os.path.join(root, "icons", name))


def tri(p, x, right=True, w=26):
    if right:
        p.drawPolygon(QPolygonF([QPointF(x, 2), QPointF(x + w, 20), QPointF(x, 38)]))
    else:
        p.drawPolygon(QPolygonF([QPointF(x + w, 2), QPointF(x, 20), QPointF(x + w, 38)]))


NARROW = 64
icon("media_play.png", lambda p: tri(p, 18, True, 30), NARROW)
icon("media_stop.png", lambda p: p.drawRect(QRectF(16, 4, 32, 32)), NARROW)
icon("media_jumpToStart.png", lambda p: (p.drawRect(QRectF(12, 2, 8, 36)), tri(p, 22, False), tri(p, 50, False)))
icon("media_jumpToEnd.png", lambda p: (tri(p, 16, True), tri(p, 44, True), p.drawRect(QRectF(72, 2, 8, 36))))
icon("media_jumpBackBlock.png", lambda p: (tri(p, 18, False), tri(p, 46, False)))
icon("media_jumpForwardBlock.png", lambda p: (tri(p, 20, True), tri(p, 48, True)))
icon("media_jumpBackFrame.png", lambda p: (p.drawRect(QRectF(12, 2, 8, 36)), tri(p, 24, False, 28)), NARROW)
icon("media_jumpForwardFrame.png", lambda p: (tri(p, 12, True, 28), p.drawRect(QRectF(44, 2, 8, 36))), NARROW)


def loop(p):
    p.setBrush(Qt.NoBrush)
    p.setPen(QPen(GREY, 5))
    path = QPainterPath()
    path.addRoundedRect(QRectF(12, 8, 68, 26), 12, 12)
    p.drawPath(path)
    p.setPen(Qt.NoPen)
    p.setBrush(GREY)
    p.drawPolygon(QPolygonF([QPointF(48, 0), QPointF(60, 8), QPointF(48, 16)]))


icon("media_loop.png", loop)


def pencil(p):
    # A pencil lying from bottom left to top right.
    p.drawPolygon(QPolygonF([QPointF(6, 58), QPointF(10, 44), QPointF(46, 8), QPointF(56, 18),
                             QPointF(20, 54)]))
    p.setBrush(QColor(0, 0, 0, 0))
    p.setPen(QPen(GREY, 3))
    p.drawLine(QPointF(40, 14), QPointF(50, 24))


def floppy(p):
    path = QPainterPath()
    path.moveTo(6, 6)
    path.lineTo(48, 6)
    path.lineTo(58, 16)
    path.lineTo(58, 58)
    path.lineTo(6, 58)
    path.closeSubpath()
    # The label and the shutter are holes in the disk.
    path.addRect(QRectF(16, 10, 26, 14))
    path.addRect(QRectF(14, 36, 36, 18))
    p.drawPath(path)


# The panel editor's buttons (64 x 64, shown at 16 to 24 pixels).
icon("edit.png", pencil, 64, 64)
icon("save.png", floppy, 64, 64)
