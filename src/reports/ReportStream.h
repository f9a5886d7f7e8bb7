#pragma once

// A report run page by page: its long list (the first grouped query, else the
// first query) is read row by row in the transaction of the run, rendered
// through the body's parts, laid out in documents of a block of rows and cut
// into pages as the pages fill; the pages go to a PageSpool, where a preview
// shows them while the rest are made. Memory does not grow with the list.

#include "PageSpool.h"
#include "Report.h"

#include <atomic>
#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPainter;

namespace db {
class Database;
}

namespace reports {

class ReportStream {
public:
    ReportStream(const Report& report, std::shared_ptr<PageSpool> spool);

    // Rows laid out together; each block is one body document.
    static constexpr int DefaultBlockRows = 200;
    void setBlockRows(int rows) { m_blockRows = std::max(1, rows); }
    // Rows of a table laid out in a document before the rest of the table is
    // drawn from their measure (the table's columns are as these rows set them).
    static constexpr int TableMeasureRows = 16;
    // Whether plain rows of the list's table, once a document of the table is
    // laid out, are drawn from its measure rather than laid out (the same
    // pages, far faster). On unless switched off.
    void setFastRows(bool fast) { m_fastRows = fast; }
    // The rows of the last run drawn from a measure.
    qint64 fastRowCount() const { return m_fastRowCount; }
    // Called on the running thread after each page is added, and after each
    // block of rows read.
    void setProgress(std::function<void(int pages, qint64 rows)> progress) {
        m_progress = std::move(progress);
    }

    // Runs the report on the connection until its last page, or until
    // `cancel` is set (returns false then; the spool is left unfinished).
    // ReportError and db::DbError as Report::run.
    bool run(db::Database& database, const std::atomic<bool>& cancel);

private:
    const Report& m_report;
    std::shared_ptr<PageSpool> m_spool;
    int m_blockRows = DefaultBlockRows;
    bool m_fastRows = true;
    qint64 m_fastRowCount = 0;
    std::function<void(int, qint64)> m_progress;
};

// The spool's pages drawn on a paged device (a printer) whose painter is
// active, page by page; false when stopped at `cancel`.
bool PrintPages(const PageSpool& spool, QPagedPaintDevice& device, QPainter& painter,
                const std::atomic<bool>& cancel,
                const std::function<void(int page, int pages)>& progress = {});

// The spool's pages written to a PDF file page by page. The file appears only
// when every page is written: a run cancelled (returns false) or failed leaves
// no file behind. `progress` hears of each page written.
bool WritePdf(const PageSpool& spool, const QString& path, const std::atomic<bool>& cancel,
              const std::function<void(int page, int pages)>& progress = {});

// The spool's other exports: the body as HTML, its text, the first query as
// CSV (as RenderedReport writes them) and a page as a picture.
void WriteSpoolHtml(const PageSpool& spool, const QString& path);
void WriteSpoolText(const PageSpool& spool, const QString& path);
void WriteSpoolCsv(const PageSpool& spool, const QString& path);
void WriteSpoolImage(const PageSpool& spool, const QString& path, int page, int dpi = 150);

} // namespace reports
