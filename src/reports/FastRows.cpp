/*
 * Paints plain table rows of a QTextDocument without laying each one out. ParseSimpleRow reduces a
 * row's HTML to its cell texts and a skeleton of its tags, refusing anything beyond tr, td, th, a
 * few inline tags and a handful of entities. RowGeometry::measure takes one row the document has
 * laid out, checks that its cells are single-line and unstyled and that QFontMetricsF reproduces
 * the document's positions within half a unit, and records per-cell offsets, fonts and the row
 * height. accepts then admits later rows of the same skeleton whose texts fit their cells, and
 * RowPainter::draw paints them at the measured positions with fonts rescaled to the painting
 * device.
 */
#include "FastRows.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <cmath>
#include <limits>

namespace reports {

namespace {

bool isHtmlSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// The text of a run between tags with its entities resolved; false for an
// entity this parser does not know.
bool appendText(QStringView run, QString& out) {
    // Only the named entities below and "&#39;" are known; any other, or an '&' with no later ';',
    // makes the row fall back to the document.
    for (qsizetype i = 0; i < run.size(); ++i) {
        const QChar c = run[i];
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        const qsizetype end = run.indexOf(QLatin1Char(';'), i);
        if (end < 0)
            return false;
        const QStringView name = run.mid(i + 1, end - i - 1);
        if (name == QLatin1String("amp"))
            out += QLatin1Char('&');
        else if (name == QLatin1String("lt"))
            out += QLatin1Char('<');
        else if (name == QLatin1String("gt"))
            out += QLatin1Char('>');
        else if (name == QLatin1String("quot"))
            out += QLatin1Char('"');
        else if (name == QLatin1String("apos") || name == QLatin1String("#39"))
            out += QLatin1Char('\'');
        else if (name == QLatin1String("nbsp"))
            out += QChar(0xA0);
        else
            return false;
        // Jumps to the ';', which the loop's increment then steps past: "a&amp;b" gives "a&b".
        i = end;
    }
    return true;
}

// White space collapsed as HTML does; a cell's text that starts or ends with
// it is left to the document.
bool collapse(QString& text) {
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (const QChar c : std::as_const(text)) {
        if (isHtmlSpace(c)) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty())
            out += QLatin1Char(' ');
        else if (space)
            return false;
        space = false;
        out += c;
    }
    // Trailing white space; for "a \n b" the function instead gives "a b", and for "  a" it fails.
    if (space)
        return false;
    text = out;
    return true;
}

} // namespace

// The top of a row, taken from the first cell that begins in it: its first block's top less the
// cell's top padding (its own, else the table's), the block's top margin, the table border and the
// cell spacing. Returns the largest qreal when every cell of the row is covered by a span from
// above.
qreal TableRowTop(const QAbstractTextDocumentLayout& layout, QTextTable& table, int row) {
    const QTextTableFormat format = table.format();
    for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(row, c);
        if (!cell.isValid() || cell.row() != row)
            continue;
        const QTextBlock block = cell.firstCursorPosition().block();
        const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        const qreal padding = cellFormat.hasProperty(QTextFormat::TableCellTopPadding)
                                  ? cellFormat.topPadding()
                                  : format.cellPadding();
        return layout.blockBoundingRect(block).top() - padding - block.blockFormat().topMargin() -
               format.border() - format.cellSpacing();
    }
    return std::numeric_limits<qreal>::max();
}

std::optional<SimpleRow> ParseSimpleRow(const QString& html) {
    SimpleRow row;
    // Before the <tr>, inside it, inside a cell, and after the </tr>; text outside a cell may only
    // be white space.
    enum { Before, InRow, InCell, After } state = Before;
    QString cell;
    qsizetype at = 0;
    while (at < html.size()) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), at);
        const QStringView run = QStringView(html).mid(at, (open < 0 ? html.size() : open) - at);
        if (state == InCell) {
            if (!appendText(run, cell))
                return std::nullopt;
        } else {
            for (const QChar c : run)
                if (!isHtmlSpace(c))
                    return std::nullopt;
        }
        if (open < 0)
            break;
        const qsizetype close = html.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            return std::nullopt;
        const QString tag = html.mid(open, close + 1 - open);
        const bool end = tag.size() > 1 && tag[1] == QLatin1Char('/');
        qsizetype nameEnd = end ? 2 : 1;
        // The name is the letters after "<" or "</", so "<td class=x>" gives "td".
        while (nameEnd < tag.size() - 1 && tag[nameEnd].isLetter())
            ++nameEnd;
        const QString name = tag.mid(end ? 2 : 1, nameEnd - (end ? 2 : 1)).toLower();
        if (state == Before && name == QLatin1String("tr") && !end) {
            state = InRow;
        } else if (state == InRow && (name == QLatin1String("td") || name == QLatin1String("th")) &&
                   !end) {
            state = InCell;
            cell.clear();
        } else if (state == InCell && (name == QLatin1String("td") || name == QLatin1String("th")) &&
                   end) {
            if (!collapse(cell))
                return std::nullopt;
            row.texts.append(cell);
            state = InRow;
        } else if (state == InRow && name == QLatin1String("tr") && end) {
            state = After;
        } else if (state == InCell &&
                   (name == QLatin1String("b") || name == QLatin1String("strong") ||
                    name == QLatin1String("i") || name == QLatin1String("em") ||
                    name == QLatin1String("span"))) {
            // drawn in the cell's font, as the measured row shows it
        } else {
            // Any other tag, or a known tag in the wrong state (a second <tr>, a cell outside a
            // row, anything after </tr>), refuses the row.
            return std::nullopt;
        }
        // The shape is every tag verbatim with texts and spaces left out: "<tr><td>1</td><td>a
        // &amp; b</td></tr>" gives texts "1" and "a & b" and shape "<tr><td></td><td></td></tr>".
        row.shape += tag;
        at = close + 1;
    }
    // The </tr> must have been met and at least one cell read.
    if (state != After || row.texts.isEmpty())
        return std::nullopt;
    return row;
}

std::shared_ptr<const RowGeometry> RowGeometry::measure(const QTextDocument& document,
                                                        QTextTable& table, int row,
                                                        const SimpleRow& parsed) {
    const QAbstractTextDocumentLayout& layout = *document.documentLayout();
    const QTextTableFormat format = table.format();
    // A next row is needed to measure the height, and header rows and bordered tables are left to
    // the document.
    if (parsed.texts.size() != table.columns() || row + 1 >= table.rows() ||
        format.border() > 0 || row < format.headerRowCount())
        return nullptr;
    const qreal top = TableRowTop(layout, table, row);
    const qreal next = TableRowTop(layout, table, row + 1);
    if (next == std::numeric_limits<qreal>::max() || next <= top)
        return nullptr;
    // The row after it is the table's last; one line high, it tells what the
    // table adds below its rows.
    const int last = table.rows() - 1;
    for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(last, c);
        const QTextBlock block = cell.firstCursorPosition().block();
        if (!cell.isValid() || cell.row() != last || cell.rowSpan() != 1 ||
            block != cell.lastCursorPosition().block() || !block.layout() ||
            block.layout()->lineCount() != 1)
            return nullptr;
    }
    const qreal lastTop = TableRowTop(layout, table, last);
    // What the frame holds below the last row beyond one row height. With rows at 100 and 120 and
    // the last row at 300, a frame bottom of 325 gives 5 and is kept; 345 gives 25, not less than
    // the height 20, and is refused.
    const qreal endGap = layout.frameBoundingRect(&table).bottom() - lastTop - (next - top);
    if (endGap < 0 || endGap >= next - top)
        return nullptr;
    auto geometry = std::make_shared<RowGeometry>();
    geometry->m_shape = parsed.shape;
    geometry->m_height = next - top;
    geometry->m_endGap = endGap;
    // Font metrics are taken for this device; its DPI is kept as layoutDpi so that fontsFor can
    // rescale for another device.
    QPaintDevice* device = layout.paintDevice();
    if (!device)
        return nullptr;
    auto look = std::make_shared<RowLook>();
    look->layoutDpi = device->logicalDpiY();
    for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(row, c);
        // Each cell must begin exactly at (row, c), span one row and one column and have no
        // background.
        if (!cell.isValid() || cell.row() != row || cell.column() != c || cell.rowSpan() != 1 ||
            cell.columnSpan() != 1 || cell.format().background().style() != Qt::NoBrush)
            return nullptr;
        const QTextBlock block = cell.firstCursorPosition().block();
        // The document's text must equal the parsed text, which ties the HTML to what was laid
        // out; right-to-left text is refused.
        if (block != cell.lastCursorPosition().block() || block.text() != parsed.texts[c] ||
            block.textDirection() == Qt::RightToLeft)
            return nullptr;
        const QTextLayout* text = block.layout();
        if (!text || text->lineCount() != 1)
            return nullptr;
        // One look for the whole text: its fragment's format, else the block's.
        QTextCharFormat charFormat = block.charFormat();
        // An empty cell has no fragment and keeps the block's format; more than one fragment is
        // refused.
        int fragments = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            charFormat = it.fragment().charFormat();
            ++fragments;
        }
        // Anything drawText in one plain font would not reproduce is refused: decorations, links,
        // backgrounds, colours other than black, raised or lowered text, extra layout formats.
        if (fragments > 1 || charFormat.fontUnderline() || charFormat.fontOverline() ||
            charFormat.fontStrikeOut() || charFormat.isAnchor() ||
            charFormat.background().style() != Qt::NoBrush ||
            (charFormat.foreground().style() != Qt::NoBrush &&
             charFormat.foreground().color() != QColor(Qt::black)) ||
            charFormat.verticalAlignment() != QTextCharFormat::AlignNormal ||
            !text->formats().isEmpty())
            return nullptr;
        const QTextLine line = text->lineAt(0);
        const QRectF blockRect = layout.blockBoundingRect(block);
        RowLook::Cell measured;
        measured.left = blockRect.left() + line.x();
        measured.width = line.width();
        // The baseline is stored relative to the row's top, so the same look serves any row top
        // passed to draw.
        measured.baseline = blockRect.top() + line.y() + line.ascent() - top;
        const Qt::Alignment alignment = text->textOption().alignment() & Qt::AlignHorizontal_Mask;
        // Right-to-left was refused above, so trailing means right here.
        measured.right = alignment & (Qt::AlignRight | Qt::AlignTrailing);
        measured.centre = alignment & Qt::AlignHCenter;
        measured.font = QFont(charFormat.font().resolve(document.defaultFont()), device);
        Cell measure;
        measure.width = measured.width;
        // The cell's line width is kept as the room a later text may take in accepts.
        measure.metrics = std::make_shared<QFontMetricsF>(measured.font, device);
        // What is drawn here must stand where the document drew it.
        const qreal advance = measure.metrics->horizontalAdvance(parsed.texts[c]);
        const qreal x = measured.right    ? measured.left + measured.width - advance
                        : measured.centre ? measured.left + (measured.width - advance) / 2
                                          : measured.left;
        // Advance, starting x (not checked for an empty text) and ascent must each agree with the
        // document within 0.5, or the row is left to the layout.
        if (std::abs(advance - line.naturalTextWidth()) > 0.5 ||
            (!parsed.texts[c].isEmpty() &&
             std::abs(x - (blockRect.left() + line.cursorToX(0))) > 0.5) ||
            std::abs(line.ascent() - measure.metrics->ascent()) > 0.5)
            return nullptr;
        look->cells.push_back(std::move(measured));
        geometry->m_cells.push_back(std::move(measure));
    }
    geometry->m_look = std::move(look);
    return geometry;
}

bool RowGeometry::accepts(const SimpleRow& row, std::vector<qreal>& advances) const {
    // The shape must match exactly, attributes included.
    if (row.shape != m_shape || size_t(row.texts.size()) != m_cells.size())
        return false;
    advances.resize(m_cells.size());
    for (size_t c = 0; c < m_cells.size(); ++c) {
        const Cell& cell = m_cells[c];
        const QString& text = row.texts[qsizetype(c)];
        auto known = cell.advances.constFind(text);
        if (known == cell.advances.cend()) {
            // The cache is emptied once it holds 4096 texts, which bounds its memory.
            if (cell.advances.size() >= 4096)
                cell.advances.clear();
            known = cell.advances.insert(text, cell.metrics->horizontalAdvance(text));
        }
        const qreal advance = *known;
        // A text wider than its cell wraps or widens the column: the
        // document's layout knows how.
        if (advance > m_cells[c].width)
            return false;
        // On a false return the earlier entries of `advances` may already be filled.
        advances[c] = advance;
    }
    return true;
}

const std::vector<QFont>& RowPainter::fontsFor(const RowLook& look, const QPaintDevice* device) {
    // With no device the layout's DPI is used, which leaves point sizes unscaled.
    const int dpi = device ? device->logicalDpiY() : look.layoutDpi;
    if (&look != m_look || dpi != m_dpi) {
        m_fonts.clear();
        for (const RowLook::Cell& cell : look.cells) {
            QFont font = cell.font;
            if (font.pointSizeF() > 0)
                font.setPointSizeF(font.pointSizeF() * look.layoutDpi / dpi);
            m_fonts.push_back(font);
        }
        m_look = &look;
        m_dpi = dpi;
        // The vector was rebuilt, so the remembered font set on the painter no longer points into
        // it.
        m_set = nullptr;
    }
    return m_fonts;
}

void RowPainter::draw(QPainter& painter, const RowLook& look, qreal top, const QStringList& texts,
                      const std::vector<qreal>& advances) {
    const std::vector<QFont>& fonts = fontsFor(look, painter.device());
    for (size_t c = 0; c < look.cells.size(); ++c) {
        const QString& text = texts[qsizetype(c)];
        if (text.isEmpty())
            continue;
        const RowLook::Cell& cell = look.cells[c];
        // The same placement that measure checked against the document.
        const qreal x = cell.right    ? cell.left + cell.width - advances[c]
                        : cell.centre ? cell.left + (cell.width - advances[c]) / 2
                                      : cell.left;
        // Fonts are compared by address within m_fonts, so setFont is called only when the cell's
        // font changes.
        if (m_set != &fonts[c]) {
            painter.setFont(fonts[c]);
            m_set = &fonts[c];
        }
        painter.drawText(QPointF(x, top + cell.baseline), text);
    }
}

} // namespace reports
