#pragma once

// The long list's table rows drawn without the text document: a row whose
// HTML is a plain "<tr><td>text</td>...</tr>" (a cell's text may sit in
// <b>/<i>/<span> tags) is drawn as the rows of a laid-out document of the same
// table were drawn, with their column places, fonts, alignments and height.
// Parsing and laying out the HTML of every row costs far more than drawing
// its texts. Anything the measure cannot vouch for (a wrapped cell, a span,
// a background, a border, other markup) goes the document's way.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QAbstractTextDocumentLayout;
class QPaintDevice;
class QPainter;
class QTextDocument;
class QTextTable;

namespace reports {

// The top of a laid-out table row: that of its first cell that starts in it
// (cells of a row start together; one cell is enough and far cheaper than
// all); the largest number when no cell starts in it.
qreal TableRowTop(const QAbstractTextDocumentLayout& layout, QTextTable& table, int row);

// A table row's cell texts, and its markup with the texts left out (two rows
// of the same markup are drawn alike).
struct SimpleRow {
    QStringList texts;
    QString shape;
};

// The row when its HTML is a plain one, as above; its texts as the text
// document reads them (entities resolved, white space collapsed).
std::optional<SimpleRow> ParseSimpleRow(const QString& html);

// Where and in which font a measured row's cells are drawn; never changed
// once measured, so that pages drawn on any thread can share it.
struct RowLook {
    struct Cell {
        qreal left = 0;     // of the line, from the table's left
        qreal width = 0;    // the line's width
        qreal baseline = 0; // from the row's top
        bool right = false;
        bool centre = false;
        QFont font; // resolved for the layout's device
    };
    int layoutDpi = 0;
    std::vector<Cell> cells;
};

// Draws rows of measured looks on one painter's device; one per thread. It
// keeps the cells' fonts made for the device and sets a font on the painter
// only where it changes.
class RowPainter {
public:
    // The row with its top at `top`; `advances`: its texts' widths, as
    // RowGeometry::accepts gave them.
    void draw(QPainter& painter, const RowLook& look, qreal top, const QStringList& texts,
              const std::vector<qreal>& advances);
    // The painter's font was set elsewhere (or it is another painter): the
    // next row sets its own.
    void forgetFont() { m_set = nullptr; }

private:
    // The cells' fonts for a painter's device: the painter resolves a font for
    // its own device, and a text in points must come out at the layout's size.
    const std::vector<QFont>& fontsFor(const RowLook& look, const QPaintDevice* device);

    const RowLook* m_look = nullptr;
    int m_dpi = 0;
    std::vector<QFont> m_fonts;
    const QFont* m_set = nullptr; // the font last set on the painter
};

// How the rows of one table are drawn, measured on a laid-out row of it. Used
// on one thread (it keeps the widths it measured).
class RowGeometry {
public:
    // Measured on row `row` of `table` in `document` (laid out), whose HTML
    // was `row` parsed; the row after it tells the height. Null when the row
    // is not one this class draws as the document would.
    static std::shared_ptr<const RowGeometry> measure(const QTextDocument& document,
                                                      QTextTable& table, int row,
                                                      const SimpleRow& parsed);

    // Whether the row is drawn here alike: the same markup, and every text
    // fits its cell on one line.
    // `advances` gets the texts' widths for draw().
    bool accepts(const SimpleRow& row, std::vector<qreal>& advances) const;
    qreal height() const { return m_height; }
    // What the document's table puts below its last row (where it was cut):
    // the rows drawn here go on that much higher.
    qreal endGap() const { return m_endGap; }
    // What draws the rows: kept with the pages that show them.
    const std::shared_ptr<const RowLook>& look() const { return m_look; }

private:
    struct Cell {
        qreal width = 0; // the line's width
        std::shared_ptr<QFontMetricsF> metrics;
        // Widths of texts measured before: prices and package sizes repeat,
        // and measuring a text shapes it.
        mutable QHash<QString, qreal> advances;
    };

    QString m_shape;
    std::shared_ptr<const RowLook> m_look;
    qreal m_height = 0;
    qreal m_endGap = 0;
    std::vector<Cell> m_cells;
};

} // namespace reports
