#pragma once

#include "reports/RenderedReport.h"

#include <QPrinter>
#include <QWidget>

class QLabel;
class QMdiArea;
class QPrintPreviewWidget;
class QToolBar;

namespace reports {

// The preview of a report in a child window of the main window: its pages as
// they will print, with zoom, page navigation, printing through the print
// dialog and export to a file (PDF, CSV, HTML, text, PNG, JPEG). The window's
// caption is the report's title.
class ReportPreview : public QWidget {
    Q_OBJECT

public:
    explicit ReportPreview(RenderedReport report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const RenderedReport& report() const { return m_report; }
    QPrintPreviewWidget* previewWidget() const { return m_preview; }
    QToolBar* toolBar() const { return m_toolBar; }
    int pageCount() const;
    int currentPage() const;
    void setCurrentPage(int page);
    // The page label: "Strana 1 z 3".
    QString pageText() const;

    // Writes the report to a file, in the format its suffix names (pdf, csv,
    // html/htm, txt, png, jpg/jpeg). ReportError for another suffix or a file
    // that cannot be written.
    void exportTo(const QString& path) const;

public slots:
    void print();      // the print dialog, then the printer
    void exportFile(); // the file dialog, then exportTo

private:
    void updatePageLabel();

    RenderedReport m_report;
    QPrinter m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_pageLabel = nullptr;
};

// Opens the preview of a report as a maximised child window of the area. A
// preview with the same title that is already open is closed first: it shows
// older data.
ReportPreview* ShowReportPreview(QMdiArea& area, RenderedReport report);

// The child-window area the window stands in, or null for a window on its own.
QMdiArea* EnclosingMdiArea(QWidget* window);

// Shows the preview of a report opened from the window: as a child of its
// area, or as a window of its own when the window stands alone.
void ShowReportPreviewFor(QWidget* window, RenderedReport report);

} // namespace reports
