#pragma once

#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <vector>

class QFont;
class QImage;
class QPagedPaintDevice;
class QPainter;
class QPaintDevice;
class QTextDocument;
class QTextFrame;

namespace reports {

// The rows one query of a report returned.
struct QueryRows {
    QString name;
    QStringList fields;
    std::vector<std::vector<QVariant>> rows;
};

// A report after its queries ran: the body as HTML, laid out on pages with the
// header and footer on every page, and the ways out of the program: printing,
// PDF, HTML, plain text, CSV and page pictures.
class RenderedReport {
public:
    // The header and footer are Mustache texts; `pageContext` holds what they may
    // show besides {{page}} and {{pages}} (a JSON-like map of texts and lists of
    // maps, see Report).
    struct PageTexts {
        QString headerTemplate;
        QString footerTemplate;
        std::map<QString, QString> values;                                    // {{name}}
        std::map<QString, std::vector<std::map<QString, QString>>> firstRows; // {{#query}}
    };

    RenderedReport(QString title, QString html, PageTexts pageTexts, bool landscape,
                   std::vector<QueryRows> queries);
    ~RenderedReport();
    RenderedReport(RenderedReport&&) noexcept;
    RenderedReport& operator=(RenderedReport&&) noexcept;

    const QString& title() const { return m_title; }
    const QString& html() const { return m_html; }
    const std::vector<QueryRows>& queries() const { return m_queries; }
    const PageTexts& pageTexts() const { return m_pageTexts; }
    bool landscape() const { return m_landscape; }
    // A4, 15 mm margins, in the template's orientation.
    QPageLayout pageLayout() const;

    // The header and footer of a page (1-based) as drawn.
    QString headerText(int page, int pages) const;
    QString footerText(int page, int pages) const;

    // Pages on a paged device (printer, PDF writer) with its page layout.
    int pageCount(QPaintDevice& device) const;
    // Draws every page on a device that is already set to the page layout; the
    // painter must be active on it. Pages after the first start with newPage().
    void print(QPagedPaintDevice& device) const;
    void print(QPagedPaintDevice& device, QPainter& painter) const;

    // Exports; ReportError when the file cannot be written.
    void exportPdf(const QString& path) const;
    void exportHtml(const QString& path) const;
    void exportText(const QString& path) const;
    // The first query's rows, ";" between values, the field names first; UTF-8
    // with a byte order mark, as spreadsheets of this region expect; numbers with
    // a decimal comma, dates "dd.mm.yyyy".
    void exportCsv(const QString& path) const;
    QString csvText() const;
    // One page as a picture (PNG or JPEG after the file's suffix). Pages count
    // from 1.
    QImage pageImage(int page, int dpi = 150) const;
    void exportImage(const QString& path, int page = 1, int dpi = 150) const;

    QString plainText() const;

private:
    struct Layout;
    Layout layoutFor(QPaintDevice& device, QSizeF area) const;
    void paintPage(QPainter& painter, const Layout& layout, int page) const;
    QString pageText(const QString& tmpl, int page, int pages) const;

    QString m_title;
    QString m_html;
    PageTexts m_pageTexts;
    bool m_landscape = false;
    std::vector<QueryRows> m_queries;
    std::unique_ptr<QTextDocument> m_document; // the body without a paint device
};

// What every report page shares: the fonts of the body and of the header and
// footer, A4 with 15 mm margins, the header and footer drawn with their rules.
QFont ReportBodyFont();
QFont ReportEdgeFont();
QPageLayout ReportPageLayout(bool landscape);
// A white picture of `size` pixels that says it holds `dpi` dots per inch, so
// that fonts drawn on it are measured at that resolution.
QImage BlankPicture(QSize size, int dpi);
void PaintPageEdges(QPainter& painter, const QFont& font, const QRectF& header,
                    const QRectF& footer, const QString& headerText, const QString& footerText);
// Writes a whole file or nothing; ReportError when it cannot be written.
void WriteReportFile(const QString& path, const QByteArray& bytes);
// A CSV value, quoted when it holds ";", a quote or a line break.
QString CsvField(const QString& text);
// The text of a frame: paragraphs as lines, table rows as lines with the cells
// separated by tabulators. `skipFirstTableHead`: what comes before the first
// table and that table's header rows are left out.
void AppendFrameText(QTextFrame* frame, QString& out, bool skipFirstTableHead = false);
// A header or footer text of a page; `pages` is the page count as shown.
QString PageEdgeText(const RenderedReport::PageTexts& texts, const QString& tmpl, int page,
                     const QString& pages);

} // namespace reports
