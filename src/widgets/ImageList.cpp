/*
 * Draws the program's icons and pictures in code with QPainter, without image files. SmallImage
 * and CommandIcon pick a drawing function, by index or by lower-cased command name, render it
 * through renderIcon and keep the icon in a function-local cache, so each key is painted once.
 * LogoBitmap and SplashPicture render their pixmaps once, on their first call. The drawing
 * functions share helpers for outlines, arrows, sheets and discs. Within one picture, pen and
 * brush stay set from one shape to the next, so a shape that needs others sets them itself.
 * Painting into a QPixmap needs a running QGuiApplication, so none of the public functions may be
 * called before one exists.
 */
#include "widgets/ImageList.h"

#include "util/ProgramValues.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QtMath>
#include <functional>

namespace widgets {

namespace {

// Pictures are drawn in a coordinate system of the icon's nominal size and
// rendered at that size and twice it, so that they stay sharp on dense screens.
using Drawing = std::function<void(QPainter&)>;

// For size 16 the icon gets a 16 x 16 and a 32 x 32 pixmap. The painter's scale keeps the
// drawing's coordinates within 0..16 for both, and QIcon picks the pixmap that suits the size it
// is asked for.
QIcon renderIcon(int size, const Drawing& draw) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        // A new QPixmap's content is undefined, so it is cleared to transparent before drawing.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        draw(painter);
        // The painter is ended before the pixmap is added, so the icon gets the finished picture.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Colours shared by many pictures; outlinePen and fillPolygon default to Outline.
const QColor Outline(0x50, 0x50, 0x50);
const QColor NavigationBlue(0x1f, 0x4e, 0x9a);
const QColor Green(0x2e, 0x9a, 0x3c);
const QColor Red(0xc8, 0x28, 0x28);
const QColor Gold(0xf2, 0xc0, 0x1e);
const QColor DarkGold(0xa8, 0x7a, 0x0c);
const QColor LineGrey(0x9a, 0xa4, 0xb0);

QPen outlinePen(const QColor& color = Outline, double width = 1.0) {
    // Round caps and joins give thin outlines rounded ends and corners.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void fillPolygon(QPainter& p, const QPolygonF& polygon, const QColor& fill,
                 const QColor& line = Outline) {
    p.setPen(outlinePen(line));
    p.setBrush(fill);
    p.drawPolygon(polygon);
}

// A filled triangle whose tip lies at `tip`, pointing along `direction`.
void arrowHead(QPainter& p, QPointF tip, QPointF direction, double length, double width,
               const QColor& color) {
    // along is the unit vector of direction and across its perpendicular; the head's base lies
    // length behind the tip. Example: tip (22.5, 12), direction (11.5, 0), length 7 and width 9
    // give base (15.5, 12) and corners (15.5, 16.5) and (15.5, 7.5).
    const double norm = std::hypot(direction.x(), direction.y());
    const QPointF along(direction.x() / norm, direction.y() / norm);
    const QPointF across(-along.y(), along.x());
    const QPointF base = tip - along * length;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF{tip, base + across * (width / 2), base - across * (width / 2)});
}

// A thick arrow drawn as a stroke with a head at its end.
void straightArrow(QPainter& p, QPointF from, QPointF to, const QColor& color) {
    const QPointF direction = to - from;
    const double norm = std::hypot(direction.x(), direction.y());
    // The shaft stops 5 units short of the tip, inside the 7-unit head, so its flat end is hidden
    // under the head. Example: from (11, 12) to (22.5, 12) the shaft runs to (17.5, 12) and the
    // head starts at 15.5.
    const QPointF shaftEnd = to - direction * (5.0 / norm);
    p.setPen(QPen(color, 3.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, shaftEnd);
    arrowHead(p, to, direction, 7, 9, color);
}

// An arc around `center` from `startDegrees`, counter-clockwise over
// `spanDegrees`, with an arrow head at its end.
void circularArrow(QPainter& p, QPointF center, double radius, double startDegrees,
                   double spanDegrees, double width, const QColor& color) {
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // drawArc takes its angles in sixteenths of a degree, counted counter-clockwise from three
    // o'clock.
    p.drawArc(box, qRound(startDegrees * 16), qRound(spanDegrees * 16));
    const double end = qDegreesToRadians(startDegrees + spanDegrees);
    // Screen y grows downwards, hence the minus on the sine.
    const QPointF endPoint(center.x() + radius * std::cos(end),
                           center.y() - radius * std::sin(end));
    // (-sin, -cos) is the screen direction of travel as the angle grows, so the head continues the
    // arc. Its tip lies 1.3 widths beyond the arc's end, and its 2.4-width length puts the base
    // back over the stroke's flat end. Example from drawRefresh: the end angle 360 gives end point
    // (19, 12), tangent (0, -1) and tip (19, 8.36).
    const QPointF tangent(-std::sin(end), -std::cos(end));
    arrowHead(p, endPoint + tangent * (width * 1.3), tangent, width * 2.4, width * 2.6, color);
}

// A white page with a folded corner.
void sheet(QPainter& p, const QRectF& r) {
    // The fold is 30 % of the width. The page outline cuts the top right corner, and a shaded
    // triangle drawn over the cut forms the folded flap.
    const double fold = r.width() * 0.3;
    QPolygonF page{r.topLeft(), QPointF(r.right() - fold, r.top()),
                   QPointF(r.right(), r.top() + fold), r.bottomRight(), r.bottomLeft()};
    fillPolygon(p, page, Qt::white);
    fillPolygon(p,
                QPolygonF{QPointF(r.right() - fold, r.top()),
                          QPointF(r.right() - fold, r.top() + fold),
                          QPointF(r.right(), r.top() + fold)},
                QColor(0xd8, 0xdc, 0xe2));
}

void textLines(QPainter& p, double left, double right, double top, double step, int count) {
    // Draws count horizontal lines from left to right, at top, top + step, and so on.
    p.setPen(QPen(LineGrey, 1.0));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * step), QPointF(right, top + i * step));
}

void disc(QPainter& p, QPointF center, double radius, const QColor& fill, const QColor& line) {
    p.setPen(outlinePen(line));
    p.setBrush(fill);
    p.drawEllipse(center, radius, radius);
}

// A molar: crown with two cusps on top and two roots, in a 100 x 132 box.
QPainterPath toothPath() {
    // The outline is mirror-symmetric about x = 50. It starts and ends at (50, 18), the dip
    // between the cusps, and the roots meet at (50, 88).
    QPainterPath path(QPointF(50, 18));
    path.cubicTo(40, 5, 18, 2, 10, 18);
    path.cubicTo(2, 34, 6, 58, 16, 72);
    path.cubicTo(22, 90, 20, 110, 26, 124);
    path.cubicTo(29, 132, 37, 130, 39, 120);
    path.cubicTo(42, 104, 44, 92, 50, 88);
    path.cubicTo(56, 92, 58, 104, 61, 120);
    path.cubicTo(63, 130, 71, 132, 74, 124);
    path.cubicTo(80, 110, 78, 90, 84, 72);
    path.cubicTo(94, 58, 98, 34, 90, 18);
    path.cubicTo(82, 2, 60, 5, 50, 18);
    path.closeSubpath();
    return path;
}

// ---- small image list (16 px) ----------------------------------------------

void drawGear(QPainter& p) {
    const QPointF c(8, 8);
    QPolygonF outline;
    const int corners = 32; // 8 teeth, four corners each
    for (int k = 0; k < corners; ++k) {
        // The half step turns every corner off the axes: corner k lies at (k + 0.5) x 11.25
        // degrees.
        const double angle = 2 * M_PI * (k + 0.5) / corners;
        // Corners 0-1 of every four lie on the outer radius and corners 2-3 on the inner one, so
        // each tooth has a flat top and each gap a flat bottom.
        const double radius = (k % 4 < 2) ? 7.3 : 5.2;
        outline << QPointF(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
    }
    QPainterPath gear;
    gear.addPolygon(outline);
    gear.closeSubpath();
    gear.addEllipse(c, 2.2, 2.2);
    // Odd-even filling leaves the small circle as a hole in the middle.
    gear.setFillRule(Qt::OddEvenFill);
    QLinearGradient steel(0, 0, 16, 16);
    steel.setColorAt(0, QColor(0x8c, 0xb4, 0xe0));
    steel.setColorAt(1, QColor(0x2c, 0x5c, 0x9c));
    p.setPen(outlinePen(QColor(0x1c, 0x3c, 0x6c), 0.8));
    p.setBrush(steel);
    p.drawPath(gear);
}

void drawOrderSheet(QPainter& p) {
    // A sheet with a coloured heading block and three text lines below it.
    sheet(p, QRectF(2.5, 1.5, 11, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(NavigationBlue);
    p.drawRect(QRectF(4, 3.5, 5, 2));
    textLines(p, 4, 12, 7.5, 2, 3);
}

void drawCalendar(QPainter& p) {
    const QRectF page(1.5, 2.5, 13, 12);
    p.setPen(outlinePen());
    p.setBrush(Qt::white);
    p.drawRect(page);
    p.setBrush(Red);
    p.drawRect(QRectF(1.5, 2.5, 13, 3.5));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            // One cell of the 3 x 4 day grid, row 1 column 2, is marked in red.
            p.setBrush(row == 1 && column == 2 ? Red : LineGrey);
            p.drawRect(QRectF(3 + column * 2.7, 7.3 + row * 2.3, 1.8, 1.5));
        }
    p.setBrush(Outline);
    // The two rounded bars reach above the top edge as binding rings.
    p.drawRoundedRect(QRectF(4, 1, 1.6, 3), 0.6, 0.6);
    p.drawRoundedRect(QRectF(10.4, 1, 1.6, 3), 0.6, 0.6);
}

QPolygonF star(QPointF center, double outer, double inner) {
    QPolygonF polygon;
    for (int k = 0; k < 10; ++k) {
        // Ten points 36 degrees apart alternate between outer and inner radius; starting at -90
        // degrees puts the first outer point straight up, since screen y grows downwards.
        const double angle = -M_PI / 2 + k * M_PI / 5;
        const double radius = (k % 2 == 0) ? outer : inner;
        polygon << QPointF(center.x() + radius * std::cos(angle),
                           center.y() + radius * std::sin(angle));
    }
    return polygon;
}

void drawPoints(QPainter& p) {
    fillPolygon(p, star(QPointF(8, 8.6), 7.4, 3.1), Gold, DarkGold);
}

// The picture for any small-image index without its own case in SmallImage.
void drawNeutralSmall(QPainter& p) {
    p.setPen(outlinePen(QColor(0x90, 0x90, 0x90)));
    p.setBrush(QColor(0xe4, 0xe4, 0xe4));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    disc(p, QPointF(8, 8), 1.8, QColor(0x90, 0x90, 0x90), QColor(0x90, 0x90, 0x90));
}

// ---- command pictures (24 px) ----------------------------------------------

void drawExit(QPainter& p) {
    p.setPen(outlinePen());
    p.setBrush(QColor(0x3a, 0x3a, 0x3a));
    // The door frame comes first; the open leaf is drawn over its left part, followed by a knob
    // and an arrow pointing out to the right.
    p.drawRect(QRectF(3.5, 2.5, 10, 19));
    fillPolygon(
        p, QPolygonF{QPointF(3.5, 2.5), QPointF(9.5, 4.5), QPointF(9.5, 23), QPointF(3.5, 21.5)},
        QColor(0xb0, 0x6a, 0x38));
    disc(p, QPointF(8, 13), 0.7, Gold, DarkGold);
    straightArrow(p, QPointF(11, 12), QPointF(22.5, 12), Red);
}

void drawTransfer(QPainter& p) {
    straightArrow(p, QPointF(2.5, 7.5), QPointF(21.5, 7.5), Green);
    straightArrow(p, QPointF(21.5, 16.5), QPointF(2.5, 16.5), NavigationBlue);
}

void drawTelephone(QPainter& p) {
    QPainterPath base;
    base.moveTo(6, 12.5);
    base.lineTo(18, 12.5);
    base.lineTo(21, 21.5);
    base.lineTo(3, 21.5);
    base.closeSubpath();
    p.setPen(outlinePen(QColor(0x20, 0x20, 0x20)));
    p.setBrush(QColor(0x4a, 0x4a, 0x4a));
    p.drawPath(base);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0xe0, 0xe0));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            p.drawRect(QRectF(8 + column * 3, 15 + row * 3, 1.8, 1.6));
    // The handset is a thick quadratic curve with round ends, with rounded blocks at both ends
    // drawn over it.
    QPainterPath handset(QPointF(4.5, 8.5));
    handset.quadTo(12, 1, 19.5, 8.5);
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(handset);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRoundedRect(QRectF(1.5, 7.5, 6, 3.5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(16.5, 7.5, 6, 3.5), 1.2, 1.2);
}

// The telephone with a green disc (dial) or a red one with a cross (hang up)
// at its lower right.
void drawDial(QPainter& p) {
    drawTelephone(p);
    disc(p, QPointF(18, 18), 5, Green, Green.darker(150));
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15.5, 18), QPointF(20.5, 18));
    p.drawLine(QPointF(18, 15.5), QPointF(18, 20.5));
}

void drawHangUp(QPainter& p) {
    drawTelephone(p);
    disc(p, QPointF(18, 18), 5, Red, Red.darker(150));
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(20, 20));
    p.drawLine(QPointF(20, 16), QPointF(16, 20));
}

void databaseCylinder(QPainter& p, const QRectF& r) {
    // The cap is 22 % of the height. The body path runs down the left side, along the lower half
    // of an ellipse (from 180 degrees over 180, through the bottom) and up the right side. The
    // full top ellipse is drawn last, over the body.
    const double cap = r.height() * 0.22;
    QLinearGradient body(r.left(), 0, r.right(), 0);
    body.setColorAt(0, QColor(0x5a, 0x8c, 0xd0));
    body.setColorAt(1, QColor(0x24, 0x4c, 0x8c));
    p.setPen(outlinePen(QColor(0x1c, 0x3c, 0x6c)));
    p.setBrush(body);
    QPainterPath path;
    path.moveTo(r.left(), r.top() + cap / 2);
    path.lineTo(r.left(), r.bottom() - cap / 2);
    path.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
    path.lineTo(r.right(), r.top() + cap / 2);
    path.closeSubpath();
    p.drawPath(path);
    p.setBrush(QColor(0x9c, 0xbc, 0xe8));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
}

void drawUpdateAll(QPainter& p) {
    databaseCylinder(p, QRectF(2.5, 2.5, 12, 16));
    // A white disc behind the arrow separates it from the cylinder it overlaps.
    disc(p, QPointF(16.5, 16.5), 6.5, Qt::white, Qt::white);
    // From 100 degrees over 260, the arc leaves a gap between three o'clock and just past twelve,
    // and the head sits at its three o'clock end, pointing up.
    circularArrow(p, QPointF(16.5, 16.5), 4.6, 100, 260, 2.2, Green);
}

void drawCloseChild(QPainter& p) {
    p.setPen(outlinePen());
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 17, 14));
    p.setBrush(NavigationBlue);
    p.drawRect(QRectF(1.5, 2.5, 17, 3.5));
    // The red cross is drawn over the window's lower right corner and reaches past it.
    p.setPen(QPen(Red, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.5, 12.5), QPointF(21, 21));
    p.drawLine(QPointF(21, 12.5), QPointF(12.5, 21));
}

void drawNewOrder(QPainter& p) {
    sheet(p, QRectF(3.5, 1.5, 14, 19));
    textLines(p, 6, 15, 7, 2.5, 4);
    // A green disc with a white plus over the sheet's lower right corner.
    disc(p, QPointF(17, 17), 5.5, Green, QColor(0x1c, 0x6a, 0x28));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(17, 13.8), QPointF(17, 20.2));
    p.drawLine(QPointF(13.8, 17), QPointF(20.2, 17));
}

void drawOrderOverview(QPainter& p) {
    // Three sheets, each drawn lower and further left than the one before, overlap as a stack;
    // only the front one gets text lines.
    sheet(p, QRectF(9.5, 1.5, 12, 15));
    sheet(p, QRectF(6, 4.5, 12, 15));
    sheet(p, QRectF(2.5, 7.5, 12, 15));
    textLines(p, 4.5, 12.5, 12, 2.5, 4);
}

void drawGoods(QPainter& p) {
    const QColor line(0x6a, 0x48, 0x20);
    // Top, left and right faces of a box in three shades, then a light strip across the top face.
    fillPolygon(p, QPolygonF{{2.5, 8}, {9.5, 5}, {21.5, 8}, {14.5, 11}}, QColor(0xe8, 0xc8, 0x90),
                line);
    fillPolygon(p, QPolygonF{{2.5, 8}, {14.5, 11}, {14.5, 22}, {2.5, 19}}, QColor(0xd2, 0xa6, 0x64),
                line);
    fillPolygon(p, QPolygonF{{14.5, 11}, {21.5, 8}, {21.5, 19}, {14.5, 22}},
                QColor(0xae, 0x80, 0x44), line);
    p.setPen(QPen(QColor(0xf4, 0xe4, 0xc0), 1.6));
    p.drawLine(QPointF(6, 6.5), QPointF(18, 9.5));
}

void drawInvoices(QPainter& p) {
    sheet(p, QRectF(2.5, 1.5, 14, 19));
    textLines(p, 5, 14, 6.5, 2.5, 4);
    // A coin: a gold disc with an inner ring, over the sheet's lower right corner.
    disc(p, QPointF(16.5, 17), 5.5, Gold, DarkGold);
    p.setPen(QPen(DarkGold, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16.5, 17), 3.4, 3.4);
}

void drawStatistics(QPainter& p) {
    p.setPen(outlinePen());
    p.setBrush(QColor(0x3c, 0x78, 0xc8));
    // Three bars of different heights, with an L-shaped axis drawn last over their feet.
    p.drawRect(QRectF(5, 12.5, 4, 8.5));
    p.setBrush(Green);
    p.drawRect(QRectF(10.5, 5.5, 4, 15.5));
    p.setBrush(QColor(0xe8, 0x80, 0x20));
    p.drawRect(QRectF(16, 9.5, 4, 11.5));
    p.setPen(outlinePen(QColor(0x20, 0x20, 0x20), 1.4));
    p.drawLine(QPointF(2.5, 2.5), QPointF(2.5, 21.5));
    p.drawLine(QPointF(2.5, 21.5), QPointF(22, 21.5));
}

void drawOrderedItems(QPainter& p) {
    p.setPen(outlinePen(QColor(0x5a, 0x3a, 0x18)));
    p.setBrush(QColor(0xa8, 0x70, 0x38));
    p.drawRoundedRect(QRectF(3.5, 3, 17, 19.5), 1.5, 1.5);
    p.setPen(outlinePen());
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 6, 13, 14.5));
    p.setBrush(QColor(0xb4, 0xb4, 0xb4));
    p.drawRoundedRect(QRectF(8.5, 1.5, 7, 3.5), 1, 1);
    for (int row = 0; row < 3; ++row) {
        const double y = 9.5 + row * 4;
        p.setPen(QPen(Green, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Each of the three rows gets a green tick followed by a grey line.
        p.drawPolyline(QPolygonF{{7, y}, {8.3, y + 1.3}, {10.3, y - 1.2}});
        p.setPen(QPen(LineGrey, 1.2));
        p.drawLine(QPointF(11.8, y), QPointF(17, y));
    }
}

void drawGlobe(QPainter& p) {
    const QPointF c(12, 12);
    QRadialGradient sea(QPointF(9, 9), 11);
    sea.setColorAt(0, QColor(0x8c, 0xc8, 0xf0));
    sea.setColorAt(1, QColor(0x1c, 0x5c, 0xa8));
    p.setPen(outlinePen(QColor(0x14, 0x3c, 0x78)));
    p.setBrush(sea);
    p.drawEllipse(c, 9.5, 9.5);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.0));
    p.setBrush(Qt::NoBrush);
    // A narrow ellipse and straight lines over the sea gradient draw meridians and parallels in
    // partly transparent white.
    p.drawEllipse(c, 4.5, 9.5);
    p.drawLine(QPointF(12, 2.5), QPointF(12, 21.5));
    p.drawLine(QPointF(2.5, 12), QPointF(21.5, 12));
    p.drawLine(QPointF(4, 7.5), QPointF(20, 7.5));
    p.drawLine(QPointF(4, 16.5), QPointF(20, 16.5));
}

void navigationTriangle(QPainter& p, double baseX, double tipX) {
    // The base is a vertical edge at baseX, from y 5.5 to 18.5, and the tip lies at (tipX, 12): a
    // tipX below baseX points left, one above it points right.
    fillPolygon(p, QPolygonF{{baseX, 5.5}, {baseX, 18.5}, {tipX, 12}}, NavigationBlue,
                NavigationBlue.darker(140));
}

void navigationBar(QPainter& p, double left) {
    p.setPen(outlinePen(NavigationBlue.darker(140)));
    p.setBrush(NavigationBlue);
    p.drawRect(QRectF(left, 5.5, 2.5, 13));
}

// A bar at the left, then a triangle pointing at it; drawLast mirrors this with the bar on the
// right.
void drawFirst(QPainter& p) {
    navigationBar(p, 4.5);
    navigationTriangle(p, 18.5, 8.5);
}
void drawPrior(QPainter& p) {
    navigationTriangle(p, 16, 7);
}
void drawNext(QPainter& p) {
    navigationTriangle(p, 8, 17);
}
void drawLast(QPainter& p) {
    navigationTriangle(p, 5.5, 15.5);
    navigationBar(p, 17);
}

void drawInsert(QPainter& p) {
    QPainterPath plus;
    plus.addRect(QRectF(10, 3.5, 4, 17));
    plus.addRect(QRectF(3.5, 10, 17, 4));
    p.setPen(outlinePen(Green.darker(150)));
    p.setBrush(Green);
    // simplified() merges the two rectangles into one outline, so no line is drawn where they
    // cross.
    p.drawPath(plus.simplified());
}

void drawDelete(QPainter& p) {
    p.setPen(outlinePen(Red.darker(150)));
    p.setBrush(Red);
    p.drawRect(QRectF(3.5, 10, 17, 4));
}

void drawEdit(QPainter& p) {
    // A pencil lying at 45 degrees: the body, then the tip triangle at the lower left, an eraser
    // at the upper end and a dot for the lead.
    fillPolygon(p, QPolygonF{{15, 4.5}, {19.5, 9}, {9, 19.5}, {4.5, 15}}, Gold, DarkGold);
    fillPolygon(p, QPolygonF{{4.5, 15}, {9, 19.5}, {3, 21}}, QColor(0xf0, 0xd8, 0xb0), DarkGold);
    fillPolygon(p, QPolygonF{{15, 4.5}, {19.5, 9}, {21, 7.5}, {16.5, 3}}, QColor(0xe8, 0x8c, 0x9c),
                QColor(0xa0, 0x50, 0x60));
    disc(p, QPointF(3.6, 20.4), 0.9, Outline, Outline);
}

void drawPost(QPainter& p) {
    p.setPen(QPen(Green, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // A check mark drawn as one thick polyline.
    p.drawPolyline(QPolygonF{{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}});
}

void drawCancel(QPainter& p) {
    p.setPen(QPen(Red, 3.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

void drawRefresh(QPainter& p) {
    // The 290-degree arc from 70 degrees ends at three o'clock, with the head pointing up into the
    // gap.
    circularArrow(p, QPointF(12, 12), 7, 70, 290, 2.8, NavigationBlue);
}

void drawCommit(QPainter& p) {
    p.setPen(outlinePen(QColor(0x14, 0x2c, 0x5c)));
    p.setBrush(QColor(0x2c, 0x54, 0x9c));
    // A rounded square with a shutter block and slot at the top and a white label with two text
    // lines at the bottom.
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 1.5, 1.5);
    p.setBrush(QColor(0xc8, 0xc8, 0xcc));
    p.drawRect(QRectF(7, 3, 10, 6));
    p.setBrush(QColor(0x2c, 0x54, 0x9c));
    p.drawRect(QRectF(13, 4.2, 2.2, 3.6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 12.5, 12, 8.5));
    textLines(p, 7.5, 16.5, 15, 2.5, 2);
}

void drawRollback(QPainter& p) {
    const QColor color(0xd0, 0x50, 0x20);
    QPainterPath curve(QPointF(19.5, 19));
    curve.cubicTo(20.5, 10, 14, 6.5, 8, 9.5);
    p.setPen(QPen(color, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    // The head is placed by hand at (3, 12.2), pointing along (-5, 2.7), to the left of where the
    // curve ends at (8, 9.5).
    arrowHead(p, QPointF(3, 12.2), QPointF(-5, 2.7), 7, 9, color);
}

void drawApplication(QPainter& p) {
    const double scale = 0.17; // the 100 x 132 tooth into 24 px
    p.save();
    p.translate(3.5, 0.8);
    p.scale(scale, scale);
    QRadialGradient enamel(QPointF(38, 36), 90);
    enamel.setColorAt(0, Qt::white);
    enamel.setColorAt(1, QColor(0xc4, 0xdc, 0xf4));
    // The pen width is divided by the scale so it comes out at 1.3 units after scaling; the
    // tooth's 100 x 132 becomes 17 x about 22.4. Save and restore keep the translate and scale
    // away from later drawing.
    p.setPen(
        QPen(QColor(0x1d, 0x4f, 0x91), 1.3 / scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(enamel);
    p.drawPath(toothPath());
    p.restore();
}

// ---- pictures of the child windows' commands ----

const QColor Funnel(0x3c, 0x6e, 0xb4);
const QColor PaperGrey(0xd8, 0xdc, 0xe2);

void funnel(QPainter& p, double left, double top, double width, double height) {
    // The neck is 22 % of the width, and the cone narrows to it halfway down. The spout's left
    // edge ends 2 units higher than its right one, so the spout's bottom is slanted.
    const double neck = width * 0.22;
    const double middle = left + width / 2;
    const double cone = top + height * 0.5;
    fillPolygon(p,
                QPolygonF{{left, top},
                          {left + width, top},
                          {middle + neck / 2, cone},
                          {middle + neck / 2, top + height},
                          {middle - neck / 2, top + height - 2},
                          {middle - neck / 2, cone}},
                Funnel, Funnel.darker(150));
}

// A small badge in the lower right corner: a disc with a white plus or minus.
void badge(QPainter& p, const QColor& colour, bool plus) {
    disc(p, QPointF(17.5, 17.5), 5.2, colour, colour.darker(150));
    // The minus bar is always drawn; plus adds the vertical bar across it.
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(14.5, 17.5), QPointF(20.5, 17.5));
    if (plus)
        p.drawLine(QPointF(17.5, 14.5), QPointF(17.5, 20.5));
}

// Reuses drawEdit's 24-unit pencil, moved by (dx, dy) and shrunk. drawEdit's shapes lie between 3
// and 21, so at scale 0.65 from 8.5 they end up between about 10.5 and 22.2 in both directions.
void pencil(QPainter& p, double dx, double dy, double scale) {
    p.save();
    p.translate(dx, dy);
    p.scale(scale, scale);
    drawEdit(p);
    p.restore();
}

void magnifier(QPainter& p, QPointF centre, double radius) {
    p.setPen(QPen(QColor(0x50, 0x38, 0x20), 3.4, Qt::SolidLine, Qt::RoundCap));
    const QPointF handle = centre + QPointF(radius * 0.75, radius * 0.75);
    // The handle starts 0.75 radius along each axis from the centre, and it is drawn before the
    // glass so the glass covers its inner end.
    p.drawLine(handle, handle + QPointF(radius * 0.85, radius * 0.85));
    QRadialGradient glass(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    glass.setColorAt(0, Qt::white);
    glass.setColorAt(1, QColor(0xb4, 0xd4, 0xf0));
    p.setPen(outlinePen(QColor(0x30, 0x30, 0x30), 1.6));
    p.setBrush(glass);
    p.drawEllipse(centre, radius, radius);
}

void drawFilter(QPainter& p) {
    funnel(p, 3.5, 3.5, 17, 17);
}

void drawFilterDefinition(QPainter& p) {
    funnel(p, 2.5, 2.5, 14, 15);
    pencil(p, 8.5, 8.5, 0.65);
}

void drawQuickFilter(QPainter& p) {
    funnel(p, 2.5, 2.5, 14, 15);
    // A gold zigzag to the right of the smaller funnel.
    fillPolygon(p, QPolygonF{{18, 9}, {14, 16}, {17, 16}, {15, 22.5}, {21.5, 13.5}, {18.3, 13.5},
                             {20.5, 9}},
                Gold, DarkGold);
}

void drawSearch(QPainter& p) {
    magnifier(p, QPointF(10, 10), 6.5);
}

void drawFavorites(QPainter& p) {
    fillPolygon(p, star(QPointF(12, 12.8), 10.5, 4.4), Gold, DarkGold);
}

void drawAddFavorite(QPainter& p) {
    fillPolygon(p, star(QPointF(10, 10.5), 8.8, 3.7), Gold, DarkGold);
    badge(p, Green, true);
}

void drawRemoveFavorite(QPainter& p) {
    // The removed star is drawn pale with a red minus badge, the added one gold with a green plus.
    fillPolygon(p, star(QPointF(10, 10.5), 8.8, 3.7), QColor(0xe8, 0xdc, 0xb0), DarkGold);
    badge(p, Red, false);
}

void drawDetail(QPainter& p) {
    sheet(p, QRectF(3.5, 1.5, 14, 19));
    textLines(p, 6, 15, 6.5, 2.5, 3);
    magnifier(p, QPointF(14, 14), 4.5);
}

void drawPhoto(QPainter& p) {
    p.setPen(outlinePen());
    p.setBrush(QColor(0x8c, 0xc8, 0xf0));
    p.drawRect(QRectF(2.5, 4.5, 19, 15));
    fillPolygon(p, QPolygonF{{3, 19}, {9, 10.5}, {13.5, 16}, {16, 13}, {21, 19}},
                QColor(0x3c, 0x96, 0x46), QColor(0x24, 0x64, 0x2c));
    disc(p, QPointF(16.5, 8.5), 2.0, Gold, DarkGold);
}

void priceTag(QPainter& p, const QColor& fill) {
    // A five-cornered tag with a white hole near its upper right; outline and hole rim use the
    // fill colour darkened.
    fillPolygon(p, QPolygonF{{2.5, 11}, {11, 2.5}, {21.5, 2.5}, {21.5, 13}, {13, 21.5}}, fill,
                fill.darker(170));
    disc(p, QPointF(17, 7), 1.6, Qt::white, fill.darker(170));
}

void drawDiscount(QPainter& p) {
    priceTag(p, QColor(0xe0, 0x40, 0x30));
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // A percent sign in white: a slash between two small rings.
    p.drawLine(QPointF(8.5, 16.5), QPointF(14.5, 10.5));
    p.drawEllipse(QPointF(9, 11.5), 1.3, 1.3);
    p.drawEllipse(QPointF(14, 15.5), 1.3, 1.3);
}

void drawOwnPrices(QPainter& p) {
    priceTag(p, Gold);
    pencil(p, 6, 6, 0.7);
}

void drawPrint(QPainter& p) {
    // A sheet sticking out of the top, the printer body with a green lamp, and a white output
    // sheet in front of its lower part.
    sheet(p, QRectF(6.5, 1.5, 11, 9));
    p.setPen(outlinePen());
    p.setBrush(QColor(0x9a, 0xa0, 0xa8));
    p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 1.5, 1.5);
    disc(p, QPointF(18.5, 12), 0.9, Green, Green.darker(150));
    fillPolygon(p, QPolygonF{{6.5, 15.5}, {17.5, 15.5}, {17.5, 22.5}, {6.5, 22.5}}, Qt::white);
    textLines(p, 8, 16, 18, 2.2, 2);
}

void drawClipboard(QPainter& p) {
    p.setPen(outlinePen(QColor(0x5a, 0x3a, 0x18)));
    p.setBrush(QColor(0xa8, 0x70, 0x38));
    p.drawRoundedRect(QRectF(3.5, 3, 14, 19.5), 1.5, 1.5);
    p.setPen(outlinePen());
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 6, 10, 14.5));
    p.setBrush(QColor(0xb4, 0xb4, 0xb4));
    p.drawRoundedRect(QRectF(7, 1.5, 7, 3.5), 1, 1);
    textLines(p, 7, 14, 9.5, 2.5, 4);
    // A sheet laid over the clipboard's lower right corner.
    sheet(p, QRectF(12.5, 10.5, 9, 12));
}

void drawColumns(QPainter& p) {
    p.setPen(outlinePen());
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 3.5, 19, 17));
    p.setBrush(NavigationBlue);
    p.drawRect(QRectF(2.5, 3.5, 19, 4));
    p.setPen(QPen(Outline, 1.0));
    p.drawLine(QPointF(9, 3.5), QPointF(9, 20.5));
    p.drawLine(QPointF(15, 3.5), QPointF(15, 20.5));
    p.setPen(Qt::NoPen);
    // The middle column is highlighted with a semi-transparent fill.
    p.setBrush(QColor(0xf2, 0xc0, 0x1e, 160));
    p.drawRect(QRectF(9.5, 8, 5, 12));
}

// An order sheet with a mark of what happens to it.
void orderSheet(QPainter& p) {
    // The sheet shared by the three order commands, each of which then draws its mark at the lower
    // right.
    sheet(p, QRectF(2.5, 1.5, 14, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(NavigationBlue);
    p.drawRect(QRectF(4.5, 4, 6, 2.5));
    textLines(p, 4.5, 14, 9, 2.5, 4);
}

void drawCancelOrder(QPainter& p) {
    orderSheet(p);
    p.setPen(QPen(Red, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(13, 13), QPointF(21, 21));
    p.drawLine(QPointF(21, 13), QPointF(13, 21));
}

void drawSendOrder(QPainter& p) {
    orderSheet(p);
    // The white disc keeps the arrow clear of the sheet's lines.
    disc(p, QPointF(17.5, 17), 5.5, Qt::white, Qt::white);
    straightArrow(p, QPointF(12, 17), QPointF(22.5, 17), Green);
}

void drawCompleteOrder(QPainter& p) {
    orderSheet(p);
    disc(p, QPointF(17, 17), 5.5, Green, Green.darker(150));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{14.2, 17.2}, {16.3, 19.3}, {20, 14.8}});
}

void drawImport(QPainter& p) {
    p.setPen(outlinePen());
    p.setBrush(QColor(0x9a, 0xa0, 0xa8));
    p.drawRoundedRect(QRectF(2.5, 14.5, 19, 7), 1.5, 1.5);
    p.setBrush(QColor(0x60, 0x66, 0x70));
    p.drawRect(QRectF(7, 14.5, 10, 2.5));
    straightArrow(p, QPointF(12, 1.5), QPointF(12, 15.5), NavigationBlue);
}

void drawExport(QPainter& p) {
    sheet(p, QRectF(2.5, 1.5, 13, 18));
    textLines(p, 4.5, 12.5, 7, 2.5, 3);
    disc(p, QPointF(16.5, 16.5), 6, Qt::white, Qt::white);
    straightArrow(p, QPointF(11, 16.5), QPointF(22.5, 16.5), Green);
}

void drawZoom(QPainter& p, bool in) {
    magnifier(p, QPointF(10, 10), 7);
    // The minus stroke is always drawn; zooming in adds the vertical stroke.
    p.setPen(QPen(Outline, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
    if (in)
        p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
}

void drawZoomIn(QPainter& p) {
    drawZoom(p, true);
}

void drawZoomOut(QPainter& p) {
    drawZoom(p, false);
}

void drawFitWidth(QPainter& p) {
    sheet(p, QRectF(5.5, 2.5, 13, 19));
    p.setPen(QPen(NavigationBlue, 1.8));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
    // Two heads point outwards past the sheet's edges, at both ends of the horizontal line.
    arrowHead(p, QPointF(1.5, 12), QPointF(-1, 0), 5, 6, NavigationBlue);
    arrowHead(p, QPointF(22.5, 12), QPointF(1, 0), 5, 6, NavigationBlue);
}

void drawUserList(QPainter& p) {
    const QColor shirt(0x3c, 0x6e, 0xb4);
    QPainterPath body(QPointF(3.5, 21.5));
    body.cubicTo(3.5, 14, 8, 12.5, 12, 12.5);
    body.cubicTo(16, 12.5, 20.5, 14, 20.5, 21.5);
    body.closeSubpath();
    p.setPen(outlinePen(shirt.darker(150)));
    p.setBrush(shirt);
    // The shoulders path is drawn first, and the head's disc sits above it.
    p.drawPath(body);
    disc(p, QPointF(12, 7.5), 4.5, QColor(0xf0, 0xc8, 0xa0), QColor(0x90, 0x60, 0x40));
}

void drawFitPage(QPainter& p) {
    p.setPen(QPen(NavigationBlue, 1.6, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // A dashed frame around the sheet, close to the picture's edge.
    p.drawRect(QRectF(1.5, 1.5, 21, 21));
    sheet(p, QRectF(6, 4, 12, 16));
    textLines(p, 8, 15.5, 9, 2.5, 3);
}

// The picture for any command name missing from commandDrawings.
void drawNeutralCommand(QPainter& p) {
    p.setPen(outlinePen(QColor(0x90, 0x90, 0x90)));
    p.setBrush(QColor(0xe4, 0xe4, 0xe4));
    p.drawRoundedRect(QRectF(4.5, 4.5, 15, 15), 3, 3);
    disc(p, QPointF(12, 12), 2.5, QColor(0x90, 0x90, 0x90), QColor(0x90, 0x90, 0x90));
}

const QHash<QString, Drawing>& commandDrawings() {
    // Built on the first call and shared by all later ones. Keys must be lower-case, because
    // CommandIcon lower-cases the name before looking it up; a key with a capital letter would
    // never be found.
    static const QHash<QString, Drawing> drawings{
        {QStringLiteral("actexit"), drawExit},
        {QStringLiteral("transfer"), drawTransfer},
        {QStringLiteral("actionras"), drawTelephone},
        {QStringLiteral("dial"), drawDial},
        {QStringLiteral("hangup"), drawHangUp},
        {QStringLiteral("actionaktall"), drawUpdateAll},
        {QStringLiteral("closechild"), drawCloseChild},
        {QStringLiteral("openobjzbo"), drawNewOrder},
        {QStringLiteral("openobjprehled"), drawOrderOverview},
        {QStringLiteral("openzbozi"), drawGoods},
        {QStringLiteral("openfaktury"), drawInvoices},
        {QStringLiteral("openstats"), drawStatistics},
        {QStringLiteral("openevidpol"), drawOrderedItems},
        {QStringLiteral("actionrunonlineservices"), drawGlobe},
        {QStringLiteral("first"), drawFirst},
        {QStringLiteral("prior"), drawPrior},
        {QStringLiteral("next"), drawNext},
        {QStringLiteral("last"), drawLast},
        {QStringLiteral("insert"), drawInsert},
        {QStringLiteral("delete"), drawDelete},
        {QStringLiteral("edit"), drawEdit},
        {QStringLiteral("post"), drawPost},
        {QStringLiteral("cancel"), drawCancel},
        {QStringLiteral("refresh"), drawRefresh},
        {QStringLiteral("commit"), drawCommit},
        {QStringLiteral("rollback"), drawRollback},
        {QStringLiteral("application"), drawApplication},
        {QStringLiteral("filter"), drawFilter},
        {QStringLiteral("filterdefinition"), drawFilterDefinition},
        {QStringLiteral("quickfilter"), drawQuickFilter},
        {QStringLiteral("search"), drawSearch},
        {QStringLiteral("favorites"), drawFavorites},
        {QStringLiteral("addfavorite"), drawAddFavorite},
        {QStringLiteral("removefavorite"), drawRemoveFavorite},
        {QStringLiteral("detail"), drawDetail},
        {QStringLiteral("photo"), drawPhoto},
        {QStringLiteral("discount"), drawDiscount},
        {QStringLiteral("ownprices"), drawOwnPrices},
        {QStringLiteral("print"), drawPrint},
        {QStringLiteral("clipboard"), drawClipboard},
        {QStringLiteral("columns"), drawColumns},
        {QStringLiteral("cancelorder"), drawCancelOrder},
        {QStringLiteral("sendorder"), drawSendOrder},
        {QStringLiteral("completeorder"), drawCompleteOrder},
        {QStringLiteral("import"), drawImport},
        {QStringLiteral("export"), drawExport},
        {QStringLiteral("zoomin"), drawZoomIn},
        {QStringLiteral("zoomout"), drawZoomOut},
        {QStringLiteral("fitwidth"), drawFitWidth},
        {QStringLiteral("fitpage"), drawFitPage},
        {QStringLiteral("userlist"), drawUserList},
    };
    return drawings;
}

QFont boldFont(double pixelSize) {
    QFont font;
    font.setBold(true);
    // The size is rounded to whole pixels, so fittingBoldFont shrinks in steps of one pixel.
    font.setPixelSize(qRound(pixelSize));
    return font;
}

// The largest bold font up to `pixelSize` in which `text` fits into `width`.
QFont fittingBoldFont(const QString& text, double pixelSize, double width) {
    QFont font = boldFont(pixelSize);
    // Shrinks one pixel at a time until the text fits or the font reaches 8 px; at that floor the
    // text may still be wider than width.
    while (font.pixelSize() > 8 && QFontMetricsF(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

QPixmap drawLogo() {
    QPixmap pixmap(200, 120);
    pixmap.fill(QColor(0x98, 0x98, 0x9c));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor light(0xac, 0xac, 0xb0);
    const QString name = util::ProductName();
    const QFont font = fittingBoldFont(name, 20, 140);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(name);
    const double toothWidth = 22, gap = 8;
    // The tooth, the gap and the text are centred together across the 200-pixel width: a text 140
    // wide gives left = (200 - 22 - 8 - 140) / 2 = 15.
    const double left = (200 - toothWidth - gap - textWidth) / 2;

    p.save();
    p.translate(left, 46);
    // Scale 0.22 turns the 100 x 132 tooth into 22 x about 29 units, and the pen width of 10 in
    // path units comes out at 2.2 pixels.
    p.scale(toothWidth / 100.0, toothWidth / 100.0);
    p.setPen(QPen(light, 10));
    p.setBrush(Qt::NoBrush);
    p.drawPath(toothPath());
    p.restore();

    p.setFont(font);
    p.setPen(light);
    p.drawText(QPointF(left + toothWidth + gap, 68), name);
    return pixmap;
}

QPixmap drawSplash() {
    const QSize size(470, 265);
    QPixmap pixmap(size);
    // Not filled first, because the gradient fillRect below covers every pixel.
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, size.width(), size.height());
    background.setColorAt(0, Qt::white);
    background.setColorAt(1, QColor(0xd4, 0xe6, 0xf8));
    p.fillRect(QRect(QPoint(0, 0), size), background);
    // A soft arc behind the tooth gives the picture some depth.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc4, 0xdc, 0xf4, 140));
    p.drawEllipse(QPointF(95, 118), 92, 92);

    const QColor darkBlue(0x1d, 0x4f, 0x91);
    const QColor lightBlue(0x3b, 0x8f, 0xd9);

    p.save();
    // The tooth is drawn at its full path size, 100 x 132, from (45, 45).
    p.translate(45, 45);
    QRadialGradient enamel(QPointF(38, 36), 90);
    enamel.setColorAt(0, Qt::white);
    enamel.setColorAt(1, QColor(0xdc, 0xea, 0xf8));
    p.setPen(QPen(darkBlue, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(enamel);
    p.drawPath(toothPath());
    QPainterPath shine(QPointF(22, 26));
    shine.cubicTo(18, 38, 20, 52, 26, 62);
    // A partly transparent white stroke inside the left cusp, drawn over the enamel.
    p.setPen(QPen(QColor(255, 255, 255, 230), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shine);
    p.restore();

    const QString name = util::ProductName();
    // The name is split at its first blank, and "rest" keeps that blank. For "Alpha Beta", "Alpha"
    // is drawn dark and " Beta" light; a name without a blank is drawn all dark with an empty
    // rest.
    const int space = name.indexOf(QLatin1Char(' '));
    const QString first = space < 0 ? name : name.left(space);
    const QString rest = space < 0 ? QString() : name.mid(space);
    const double textLeft = 190, textRight = 450;
    // One font serves both parts, fitted to the whole name within the 260 pixels between textLeft
    // and textRight.
    const QFont nameFont = fittingBoldFont(name, 40, textRight - textLeft);
    p.setFont(nameFont);
    p.setPen(darkBlue);
    p.drawText(QPointF(textLeft, 122), first);
    p.setPen(lightBlue);
    // The second part starts at the first word's advance, so the two parts read as one line.
    p.drawText(QPointF(textLeft + QFontMetricsF(nameFont).horizontalAdvance(first), 122), rest);

    p.setPen(QPen(lightBlue, 2));
    p.drawLine(QPointF(textLeft, 136), QPointF(textRight, 136));
    QFont subtitle = boldFont(15);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(subtitle);
    p.setPen(QColor(0x60, 0x70, 0x80));
    p.drawText(QPointF(textLeft, 160), QStringLiteral("DESKTOP"));

    QFont small;
    small.setPixelSize(11);
    p.setFont(small);
    p.setPen(QColor(0x60, 0x70, 0x80));
    const QString version = QStringLiteral("v. ") + util::FileVersionText();
    // The version is right-aligned in a 16-pixel strip that ends 8 pixels above the bottom edge,
    // 12 pixels in from the right.
    p.drawText(QRectF(0, size.height() - 24, size.width() - 12, 16),
               Qt::AlignRight | Qt::AlignVCenter, version);
    return pixmap;
}

} // namespace

QIcon SmallImage(int index) {
    // Cached per index, so each index is drawn once; an index without a case gets the neutral
    // picture, cached under its own index.
    static QHash<int, QIcon> cache;
    if (const auto it = cache.constFind(index); it != cache.constEnd())
        return *it;
    Drawing drawing = drawNeutralSmall;
    switch (index) {
    case ImgAction: drawing = drawGear; break;
    case ImgOrder: drawing = drawOrderSheet; break;
    case ImgCalendar: drawing = drawCalendar; break;
    case ImgPoints: drawing = drawPoints; break;
    default: break;
    }
    const QIcon icon = renderIcon(16, drawing);
    cache.insert(index, icon);
    return icon;
}

QIcon CommandIcon(const QString& commandName) {
    static QHash<QString, QIcon> cache;
    // Lower-casing makes the name's letter case irrelevant for both the cache and the table.
    const QString key = commandName.toLower();
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // An unknown name gets the neutral picture and is cached like any other.
    const Drawing drawing = commandDrawings().value(key, drawNeutralCommand);
    const QIcon icon = renderIcon(24, drawing);
    cache.insert(key, icon);
    return icon;
}

QPixmap LogoBitmap() {
    // A function-local static: drawn on the first call, and later calls return copies of the same
    // pixmap.
    static const QPixmap logo = drawLogo();
    return logo;
}

QPixmap SplashPicture() {
    static const QPixmap picture = drawSplash();
    return picture;
}

} // namespace widgets
