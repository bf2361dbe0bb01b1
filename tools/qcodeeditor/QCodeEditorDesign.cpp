/*
 * Sets the default look; the transparent active-line colour means QCodeEditor highlights no
 * current line until another is set.
 */
#include "QCodeEditorDesign.h"

#include <QFontDatabase>

QCodeEditorDesign::QCodeEditorDesign()
    : editorTextColor_(0x30, 0x30, 0x30),
      editorBackColor_(Qt::white),
      lineColumnTextColor_(0x80, 0x80, 0x80),
      lineColumnBackColor_(0xF0, 0xF0, 0xF0),
      activeLineColor_(Qt::transparent),
      editorFont_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {}
