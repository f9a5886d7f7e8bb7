#pragma once

#include <QColor>
#include <QLabel>

namespace widgets {

// The parts of a window's legend, which explains its grids' row looks.

// A framed square of one colour, as the legends show a row background.
QLabel* LegendSquare(QWidget* parent, const char* name, const QColor& colour);
// The sample text "abc" in a colour (bold when asked), as the legends show a
// row's text.
QLabel* LegendSample(QWidget* parent, const char* name, const QColor& colour, bool bold);

} // namespace widgets
