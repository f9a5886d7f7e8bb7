/*
 * Builds the two kinds of legend label as children of the given parent, which owns and deletes
 * them; each label gets the given object name and changes one colour of the palette it inherits.
 */
#include "widgets/Legend.h"

#include <QFont>
#include <QPalette>

namespace widgets {

QLabel* LegendSquare(QWidget* parent, const char* name, const QColor& colour) {
    auto* square = new QLabel(parent);
    square->setObjectName(QString::fromLatin1(name));
    square->setFixedSize(12, 12);
    // Without this the label paints no background, so the Window colour set below would not show.
    square->setAutoFillBackground(true);
    square->setFrameShape(QFrame::Box);
    QPalette palette = square->palette();
    palette.setColor(QPalette::Window, colour);
    square->setPalette(palette);
    return square;
}

QLabel* LegendSample(QWidget* parent, const char* name, const QColor& colour, bool bold) {
    auto* sample = new QLabel(QStringLiteral("abc"), parent);
    sample->setObjectName(QString::fromLatin1(name));
    QPalette palette = sample->palette();
    palette.setColor(QPalette::WindowText, colour);
    sample->setPalette(palette);
    QFont font = sample->font();
    font.setBold(bold);
    sample->setFont(font);
    return sample;
}

} // namespace widgets
