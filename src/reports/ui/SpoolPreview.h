#pragma once

#include "reports/PageSpool.h"
#include "reports/Report.h"

#include <QPrinter>
#include <QWidget>

#include <memory>

class QLabel;
class QMdiArea;
class QToolBar;

namespace db {
struct ConnectParams;
}

namespace reports {

class PageView;
class ReportJob;

// The preview of a report made page by page: the pages made so far, one under
// the other, growing while the rest are made; zoom, page navigation,
// printing and export (PDF, CSV, HTML, text, PNG, JPEG) once every page is
// there. Printing and the PDF go on a thread of their own with their progress
// and "Storno".
class SpoolPreview : public QWidget {
    Q_OBJECT

public:
    explicit SpoolPreview(std::shared_ptr<PageSpool> spool, QWidget* parent = nullptr);
    ~SpoolPreview() override;

    const PageSpool& spool() const { return *m_spool; }
    QToolBar* toolBar() const { return m_toolBar; }
    int pageCount() const;
    int currentPage() const;
    void setCurrentPage(int page);
    qreal zoomFactor() const;
    // The page label: "Strana 1 z 3" ("Strana 1 z 3…" while pages are still made).
    QString pageText() const;

    // Writes the report to a file in the format its suffix names; a PDF is
    // written on a thread of its own, with its progress (the returned job;
    // nullptr for the others, which are written at once). ReportError for
    // another suffix, a report not yet finished or a file that cannot be written.
    ReportJob* exportTo(const QString& path);

public slots:
    // The spool has more pages, or its last one.
    void pagesChanged();
    void print();      // the print dialog, then the printer on a thread
    void exportFile(); // the file dialog, then exportTo

private:
    void updatePageLabel();
    void updateActions();
    ReportJob* runWithProgress(ReportJob* job, const QString& task);

    std::shared_ptr<PageSpool> m_spool;
    QPrinter m_printer;
    PageView* m_view = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_pageLabel = nullptr;
    ReportJob* m_output = nullptr; // printing or PDF under way
};

// The run of a report with its progress dialog and its preview: the report is
// made page by page on a connection of its own (`params`: those of the
// program's database); the preview opens maximised in the area (a window of
// its own without one) as soon as the first page exists and grows while the
// rest come. "Storno" stops the run and closes the preview; an error is shown
// and closes it too. A preview of the same title that is open is closed
// first. Returns the preview (not yet shown).
struct ReportRunWindows {
    SpoolPreview* preview = nullptr;
    ReportJob* job = nullptr;
    class ReportProgress* progress = nullptr;
};
ReportRunWindows StartReportPreview(QMdiArea* area, QWidget* dialogParent, Report report,
                                    const db::ConnectParams& params, int blockRows = 0,
                                    std::function<void(int)> workerHook = {});

} // namespace reports
