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


def icon(name, draw):
    image, p = canvas(48, 48)
    p.setPen(Qt.NoPen)
    p.setBrush(GREY)
    draw(p)
    p.end()
    image.save(os.path.join(root, "icons", name))


def tri(p, x, right=True, w=14):
    if right:
        p.drawPolygon(QPolygonF([QPointF(x, 10), QPointF(x + w, 24), QPointF(x, 38)]))
    else:
        p.drawPolygon(QPolygonF([QPointF(x + w, 10), QPointF(x, 24), QPointF(x + w, 38)]))


icon("media_play.png", lambda p: tri(p, 14, True, 22))
icon("media_stop.png", lambda p: p.drawRect(QRectF(12, 12, 24, 24)))
icon("media_jumpToStart.png", lambda p: (p.drawRect(QRectF(8, 10, 4, 28)), tri(p, 13, False), tri(p, 27, False)))
icon("media_jumpToEnd.png", lambda p: (tri(p, 7, True), tri(p, 21, True), p.drawRect(QRectF(36, 10, 4, 28))))
icon("media_jumpBackBlock.png", lambda p: (tri(p, 9, False), tri(p, 25, False)))
icon("media_jumpForwardBlock.png", lambda p: (tri(p, 9, True), tri(p, 25, True)))
icon("media_jumpBackFrame.png", lambda p: (p.drawRect(QRectF(12, 10, 4, 28)), tri(p, 18, False, 16)))
icon("media_jumpForwardFrame.png", lambda p: (tri(p, 14, True, 16), p.drawRect(QRectF(32, 10, 4, 28))))


def loop(p):
    p.setBrush(Qt.NoBrush)
    p.setPen(QPen(GREY, 4))
    path = QPainterPath()
    path.addRoundedRect(QRectF(8, 14, 32, 20), 9, 9)
    p.drawPath(path)
    p.setPen(Qt.NoPen)
    p.setBrush(GREY)
    p.drawPolygon(QPolygonF([QPointF(26, 7), QPointF(34, 14), QPointF(26, 21)]))


icon("media_loop.png", loop)
