#pragma once

// The pages of a report made page by page: what each page shows, kept small
// (pieces of laid-out body documents, whose HTML waits in a temporary file),
// so that a report of any length takes the same memory. One thread adds pages
// while others draw the pages made so far.

#include "FastRows.h"
#include "RenderedReport.h"

#include <QFile>
#include <QImage>
#include <QMutex>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QTemporaryFile>

#include <deque>
#include <memory>
#include <vector>

class QPainter;
class QTextDocument;

namespace reports {

// Pages are laid out in pixels of this resolution (that of the PDF export) and
// drawn scaled on other devices.
constexpr int LayoutDpi = 300;

// A piece of a page: the band [top, bottom) of one body document drawn at the
// height y of the page's body.
struct PageSlice {
    int chunk = 0;
    qreal top = 0;
    qreal bottom = 0;
    qreal y = 0;
};

// A body document as it is laid out for the pages: the HTML on a paint device
// of LayoutDpi, the body's width, without page breaks.
// A row of a page drawn from a measured look, not from a body document: kept
// as its texts, drawn straight onto each device that shows the page.
struct SpoolRow {
    int look = 0; // the number PageSpool::addLook gave
    qreal y = 0;  // its top, from the body's top
    QStringList texts;
    std::vector<qreal> advances; // the texts' widths in LayoutDpi pixels
};

std::unique_ptr<QTextDocument> LayOutChunk(const QString& html, qreal width);

class PageSpool {
public:
    PageSpool(QString title, bool landscape);
    ~PageSpool();
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;

    const QString& title() const { return m_title; }
    QPageLayout pageLayout() const { return ReportPageLayout(m_landscape); }
    // In LayoutDpi pixels, from the page's printable area's top left corner.
    QSizeF area() const { return m_area; }
    QRectF headerRect() const { return m_header; }
    QRectF bodyRect() const { return m_body; }
    QRectF footerRect() const { return m_footer; }

    // The producer's side. ReportError when the temporary files cannot be written.
    void setPageTexts(RenderedReport::PageTexts texts);
    // A body document; `continuesTable`: it starts with the head of a table
    // that the previous one began. Returns its number for PageSlice::chunk.
    int addChunk(const QString& html, bool continuesTable);
    // A look the pages' rows are drawn in; returns its number for SpoolRow.
    int addLook(std::shared_ptr<const RowLook> look);
    // A page: its slices, the picture of its slices (QPicture data, drawn in
    // LayoutDpi pixels from the body's top left corner; empty: drawn from the
    // body documents) and the rows drawn over them from their looks.
    void addPage(std::vector<PageSlice> slices, const QByteArray& body,
                 const std::vector<SpoolRow>& rows = {});
    void appendHtml(const QString& html); // the body as one HTML text, for the export
    void appendCsv(const QString& text);  // the first query's rows as CSV lines
    void finish(qint64 rows);

    // The consumer's side; any thread.
    int pageCount() const;
    bool finished() const;
    qint64 rows() const;
    std::vector<PageSlice> page(int page) const; // 1-based
    QByteArray pageBody(int page) const;
    std::vector<SpoolRow> pageRows(int page) const;
    std::shared_ptr<const RowLook> look(int number) const;
    int chunkCount() const;
    QString chunkHtml(int chunk) const;
    bool chunkContinuesTable(int chunk) const;
    // A header or footer of a page: "{{pages}}" shows "…" until the last page is made.
    QString headerText(int page) const;
    QString footerText(int page) const;
    QByteArray htmlBytes() const;
    QByteArray csvBytes() const;

private:
    static void appendTo(QTemporaryFile& file, const QByteArray& bytes);
    QByteArray readBack(qint64 offset, qint64 length) const;
    static QByteArray readAll(QTemporaryFile& file);
    QString edgeText(const QString& tmpl, int page) const;

    QString m_title;
    bool m_landscape = false;
    QSizeF m_area;
    QRectF m_header;
    QRectF m_body;
    QRectF m_footer;

    mutable QMutex m_mutex;
    RenderedReport::PageTexts m_texts;
    mutable QTemporaryFile m_chunkFile;
    struct ChunkPlace {
        qint64 offset = 0; // in m_chunkFile
        qint64 length = 0;
        bool continuesTable = false;
    };
    std::vector<ChunkPlace> m_chunks;
    struct Page {
        std::vector<PageSlice> slices;
        qint64 offset = 0; // of the body's picture in m_chunkFile
        qint64 length = 0;
        qint64 rowsLength = 0; // of its rows, right after the picture
    };
    std::vector<Page> m_pages;
    std::vector<std::shared_ptr<const RowLook>> m_looks;
    mutable QTemporaryFile m_htmlFile;
    mutable QTemporaryFile m_csvFile;
    bool m_finished = false;
    qint64 m_rows = 0;
};

// Draws the pages of a spool; keeps the few body documents it drew last laid
// out. One per thread.
class PagePainter {
public:
    explicit PagePainter(const PageSpool& spool);
    ~PagePainter();

    // Draws a page (1-based) in LayoutDpi pixels with the printable area's top
    // left corner at the painter's origin: its header and footer, and its body
    // from the picture kept of it.
    void paint(QPainter& painter, int page);
    // The body of a page drawn from its slices of the body documents, with
    // the body's top left corner at the painter's origin.
    void paintBody(QPainter& painter, const std::vector<PageSlice>& slices);
    // A body document just laid out, for the pages that show it.
    void keep(int chunk, std::unique_ptr<QTextDocument> document);
    // The page as a picture of the whole sheet.
    QImage image(int page, int dpi);
    // The body's text: paragraphs as lines, table cells separated by tabulators.
    QString text();

private:
    const QTextDocument& chunk(int number);

    const PageSpool& m_spool;
    RowPainter m_rows;
    std::deque<std::pair<int, std::unique_ptr<QTextDocument>>> m_cache;
};

} // namespace reports
