/*
 * Lays a rendered report's HTML out on A4 pages, draws each page with its header and footer, and
 * writes the report out as print, PDF, HTML, plain text, CSV or page pictures. The constructor
 * parses the HTML once into a QTextDocument with no paint device. layoutFor clones that document
 * for each target device, splits the device's area into header, body and footer bands, and counts
 * the pages. paintPage then draws one page's slice of the body under the Mustache-rendered edge
 * texts. The helper functions for fonts, page layout, blank pictures, edge painting, file writing,
 * CSV quoting and text extraction are declared in the header.
 */
#include "RenderedReport.h"

#include "ReportError.h"
#include "ReportValues.h"
#include "util/ProgramValues.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <kainjow/mustache.hpp>

namespace reports {

namespace mstch = kainjow::mustache;

namespace {

constexpr qreal MarginMm = 15.0;
constexpr qreal BodyPointSize = 9.0;
constexpr qreal EdgePointSize = 8.0;

QFont bodyFont() {
    return ReportBodyFont();
}

QFont edgeFont() {
    return ReportEdgeFont();
}

} // namespace

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
// short write leaves an existing file as it was.
void WriteReportFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ReportError(
            QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
}

// A value holding the ';' separator, a quote or a line break is wrapped in quotes with its inner
// quotes doubled, so a"b becomes "a""b"; other values pass through unchanged.
QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Walks the frame's children in document order: tables give one tab-separated line per row, other
// frames recurse, and plain blocks give one line each.
void AppendFrameText(QTextFrame* frame, QString& out, bool skipFirstTableHead) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(child)) {
                // Only the first table met drops its header rows. The flag is cleared here, so
                // later tables and blocks are kept, while blocks before this table were skipped.
                const int from = skipFirstTableHead ? table->format().headerRowCount() : 0;
                skipFirstTableHead = false;
                for (int r = from; r < table->rows(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < table->columns(); ++c) {
                        const QTextTableCell cell = table->cellAt(r, c);
                        // A cell covered by another cell's span reports that cell's origin; it is
                        // written empty so the later columns keep their positions.
                        if (cell.row() != r || cell.column() != c) {
                            cells.append(QString()); // spanned
                            continue;
                        }
                        QTextCursor cursor = cell.firstCursorPosition();
                        // Selecting from the first to the last cursor position takes the cell's
                        // whole text; paragraphs inside the cell come as ParagraphSeparator and
                        // are joined with spaces.
                        cursor.setPosition(cell.lastCursorPosition().position(),
                                           QTextCursor::KeepAnchor);
                        cells.append(cursor.selectedText()
                                         .replace(QChar::ParagraphSeparator, QLatin1Char(' '))
                                         .trimmed());
                    }
                    // Trailing empty cells are dropped, so a row "a", "", "" becomes just "a" with
                    // no trailing tabs.
                    while (!cells.isEmpty() && cells.last().isEmpty())
                        cells.removeLast();
                    out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
                }
            } else {
                // Recursion uses the default flag (false), so text in nested frames is kept even
                // before the first table.
                AppendFrameText(child, out);
            }
        } else if (!skipFirstTableHead) {
            const QTextBlock block = it.currentBlock();
            if (block.isValid())
                out += block.text().replace(QChar::Nbsp, QLatin1Char(' ')) + QLatin1Char('\n');
        }
    }
}

QFont ReportBodyFont() {
    QFont font;
    font.setPointSizeF(BodyPointSize);
    return font;
}

QFont ReportEdgeFont() {
    QFont font;
    font.setPointSizeF(EdgePointSize);
    return font;
}

QPageLayout ReportPageLayout(bool landscape) {
    return QPageLayout(QPageSize(QPageSize::A4),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
}

QImage BlankPicture(QSize size, int dpi) {
    QImage picture(size, QImage::Format_RGB32);
    // QImage stores resolution per metre: 150 dpi gives round(150 / 0.0254) = 5906 dots per metre.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
    picture.fill(Qt::white);
    return picture;
}

void PaintPageEdges(QPainter& painter, const QFont& font, const QRectF& header,
                    const QRectF& footer, const QString& headerText, const QString& footerText) {
    // The painter's state is saved and restored so the edge font and pen do not carry over into
    // the body drawing.
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(header, Qt::AlignLeft | Qt::AlignTop, headerText);
    // Each rule sits a quarter of its band's height in from the body side: the header rule above
    // the band's bottom, the footer rule below the band's top.
    const qreal rule = header.bottom() - header.height() * 0.25;
    painter.drawLine(QPointF(header.left(), rule), QPointF(header.right(), rule));
    const qreal footerRule = footer.top() + footer.height() * 0.25;
    painter.drawLine(QPointF(footer.left(), footerRule), QPointF(footer.right(), footerRule));
    painter.drawText(footer, Qt::AlignHCenter | Qt::AlignBottom, footerText);
    painter.restore();
}

struct RenderedReport::Layout {
    std::unique_ptr<QTextDocument> document; // laid out for the device
    QRectF header;
    QRectF body;
    QRectF footer;
    QFont edgeFont;
    int pages = 0;
};

RenderedReport::RenderedReport(QString title, QString html, PageTexts pageTexts, bool landscape,
                               std::vector<QueryRows> queries)
    : m_title(std::move(title)), m_html(std::move(html)), m_pageTexts(std::move(pageTexts)),
      m_landscape(landscape), m_queries(std::move(queries)),
      m_document(std::make_unique<QTextDocument>()) {
    // The base document has no paint device. It serves plainText and exportHtml, and it is the
    // source that layoutFor clones.
    m_document->setDefaultFont(bodyFont());
    m_document->setDocumentMargin(0);
    m_document->setHtml(m_html);
    m_document->setMetaInformation(QTextDocument::DocumentTitle, m_title);
}

RenderedReport::~RenderedReport() = default;
RenderedReport::RenderedReport(RenderedReport&&) noexcept = default;
RenderedReport& RenderedReport::operator=(RenderedReport&&) noexcept = default;

QPageLayout RenderedReport::pageLayout() const {
    return ReportPageLayout(m_landscape);
}

QString PageEdgeText(const RenderedReport::PageTexts& texts, const QString& tmpl, int page,
                     const QString& pages) {
    // The report's values and first rows are converted to Mustache data first; page and pages are
    // added after them.
    mstch::data data(mstch::data::type::object);
    for (const auto& [name, value] : texts.values)
        data.set(name.toStdString(), value.toStdString());
    // Each entry becomes a list of objects, so {{#name}}{{field}}{{/name}} in a header shows
    // fields of that query's rows.
    for (const auto& [name, rows] : texts.firstRows) {
        mstch::data list(mstch::data::type::list);
        for (const auto& row : rows) {
            mstch::data object(mstch::data::type::object);
            for (const auto& [field, value] : row)
                object.set(field.toStdString(), value.toStdString());
            list.push_back(object);
        }
        data.set(name.toStdString(), list);
    }
    data.set("page", std::to_string(page));
    data.set("pages", pages.toStdString());
    mstch::mustache text(tmpl.toStdString());
    // Drawn as plain text: nothing to escape.
    text.set_custom_escape([](const std::string& s) { return s; });
    return QString::fromStdString(text.render(data));
}

QString RenderedReport::pageText(const QString& tmpl, int page, int pages) const {
    // PageEdgeText takes the page count as shown text, so the number is converted here.
    return PageEdgeText(m_pageTexts, tmpl, page, QString::number(pages));
}

QString RenderedReport::headerText(int page, int pages) const {
    return pageText(m_pageTexts.headerTemplate, page, pages);
}

QString RenderedReport::footerText(int page, int pages) const {
    return pageText(m_pageTexts.footerTemplate, page, pages);
}

RenderedReport::Layout RenderedReport::layoutFor(QPaintDevice& device, QSizeF area) const {
    Layout layout;
    layout.edgeFont = edgeFont();
    const QFontMetricsF metrics(layout.edgeFont, &device);
    // Each edge band is two lines of the edge font tall. It is measured on the target device so
    // the height is in that device's units.
    const qreal edge = metrics.height() * 2.0;
    layout.header = QRectF(0, 0, area.width(), edge);
    layout.footer = QRectF(0, area.height() - edge, area.width(), edge);
    layout.body = QRectF(0, edge, area.width(), area.height() - 2 * edge);

    // The clone is bound to the device so fonts and pictures are measured there; the base document
    // stays device-free, which lets this method stay const.
    layout.document.reset(m_document->clone());
    layout.document->documentLayout()->setPaintDevice(&device);
    layout.document->setDefaultFont(bodyFont());
    layout.document->setDocumentMargin(0);
    // Setting the page size to the body band makes QTextDocument paginate the flow. The count is
    // at least 1, even for an empty body.
    layout.document->setPageSize(layout.body.size());
    layout.pages = std::max(1, layout.document->pageCount());
    return layout;
}

void RenderedReport::paintPage(QPainter& painter, const Layout& layout, int page) const {
    PaintPageEdges(painter, layout.edgeFont, layout.header, layout.footer,
                   headerText(page, layout.pages), footerText(page, layout.pages));
    painter.save();

    // The part of the body that falls on this page.
    const qreal height = layout.body.height();
    // Example: with a body 1000 units tall, page 3 shows document y 2000 to 3000. The translation
    // moves that slice into the body band, and the clip hides the rest of the document.
    const QRectF slice(0, (page - 1) * height, layout.body.width(), height);
    painter.translate(layout.body.left(), layout.body.top() - slice.top());
    painter.setClipRect(slice);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = slice;
    // The text colour is forced to black whatever the application palette holds.
    context.palette.setColor(QPalette::Text, Qt::black);
    layout.document->documentLayout()->draw(&painter, context);
    painter.restore();
}

int RenderedReport::pageCount(QPaintDevice& device) const {
    // The device's own pixel size is taken as the area, so the device must already carry its page
    // layout.
    return layoutFor(device, QSizeF(device.width(), device.height())).pages;
}

void RenderedReport::print(QPagedPaintDevice& device, QPainter& painter) const {
    const Layout layout = layoutFor(device, QSizeF(device.width(), device.height()));
    for (int page = 1; page <= layout.pages; ++page) {
        // newPage comes before each page after the first, so no blank page is added after the
        // last.
        if (page > 1)
            device.newPage();
        paintPage(painter, layout, page);
    }
}

void RenderedReport::print(QPagedPaintDevice& device) const {
    QPainter painter(&device);
    // A painter that cannot begin on the device is reported as a ReportError instead of drawing
    // nothing.
    if (!painter.isActive())
        throw ReportError(QStringLiteral("The report %1 cannot be printed.").arg(m_title));
    print(device, painter);
}

void RenderedReport::exportPdf(const QString& path) const {
    {
        QPdfWriter writer(path);
        writer.setPageLayout(pageLayout());
        // The layout and the edge bands are computed at this resolution, since layoutFor measures
        // against the writer.
        writer.setResolution(300);
        writer.setTitle(m_title);
        writer.setCreator(util::ProductCaption());
        QPainter painter(&writer);
        if (!painter.isActive())
            throw ReportError(QStringLiteral("The file %1 cannot be written.").arg(path));
        print(writer, painter);
    }
    // The drawing calls return no status, so a missing or empty file afterwards counts as a failed
    // export.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        throw ReportError(QStringLiteral("The file %1 cannot be written.").arg(path));
}

void RenderedReport::exportHtml(const QString& path) const {
    // The HTML is regenerated from the parsed document rather than written from m_html.
    WriteReportFile(path, m_document->toHtml().toUtf8());
}

QString RenderedReport::plainText() const {
    QString text;
    AppendFrameText(m_document->rootFrame(), text);
    return text;
}

void RenderedReport::exportText(const QString& path) const {
    WriteReportFile(path, plainText().toUtf8());
}

QString RenderedReport::csvText() const {
    // With no queries the text is empty, and exportCsv then writes only the byte order mark.
    if (m_queries.empty())
        return QString();
    const QueryRows& q = m_queries.front();
    QString out;
    QStringList cells;
    for (const QString& field : q.fields)
        cells.append(CsvField(field));
    // Lines end with CR LF, the field names line as well as each row.
    out += cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    for (const auto& row : q.rows) {
        cells.clear();
        for (const QVariant& value : row)
            cells.append(CsvField(CsvText(value)));
        out += cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    return out;
}

void RenderedReport::exportCsv(const QString& path) const {
    // EF BB BF is the UTF-8 byte order mark, written before the text.
    WriteReportFile(path, QByteArray("\xEF\xBB\xBF") + csvText().toUtf8());
}

QImage RenderedReport::pageImage(int page, int dpi) const {
    const QPageLayout pl = pageLayout();
    // The full rectangle is the whole sheet in pixels; the paint rectangle is the part inside the
    // 15 mm margins.
    const QRect full = pl.fullRectPixels(dpi);
    const QRect paint = pl.paintRectPixels(dpi);
    // At 150 dpi a portrait A4 picture is about 1240 × 1754 pixels.
    QImage image = BlankPicture(full.size(), dpi);
    // The layout is measured against the picture, whose resolution BlankPicture set, and fills
    // only the paint rectangle; translating to its top-left leaves the margins white.
    const Layout layout = layoutFor(image, QSizeF(paint.size()));
    // The page number can only be checked after layout, since the page count depends on it; an
    // out-of-range page throws before anything is painted.
    if (page < 1 || page > layout.pages)
        throw ReportError(QStringLiteral("The report %1 has no page %2.").arg(m_title).arg(page));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(paint.topLeft());
    paintPage(painter, layout, page);
    return image;
}

void RenderedReport::exportImage(const QString& path, int page, int dpi) const {
    const QImage image = pageImage(page, dpi);
    // QImage::save picks the format from the path's suffix; a false return becomes a ReportError.
    if (!image.save(path))
        throw ReportError(QStringLiteral("The file %1 cannot be written.").arg(path));
}

} // namespace reports
