/*
 * Shows a finished report's pages in a QPrintPreviewWidget under the shared preview tool bar, and
 * prints or exports them. The constructor connects the preview widget's paint requests to
 * RenderedReport::print and gives MakePreviewToolBar a set of PreviewCommands lambdas; the tool
 * bar builder also supplies the page label. Each navigation step and each previewChanged signal
 * refreshes that label. Printing uses the same QPrinter the preview draws with, so the settings
 * chosen in the print dialog carry over to the printed pages. The free functions place a preview
 * in the enclosing QMdiArea, replacing one with the same title, or else in a window of its own.
 */
#include "ReportPreview.h"

#include "PreviewToolBar.h"
#include "reports/ReportError.h"
#include "util/ErrorBoundary.h"
#include "widgets/ImageList.h"
#include "widgets/MdiChild.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

ReportPreview::ReportPreview(RenderedReport report, QWidget* parent)
    : QWidget(parent), m_report(std::move(report)), m_printer(QPrinter::HighResolution) {
    setWindowTitle(m_report.title());
    m_printer.setPageLayout(m_report.pageLayout());
    m_printer.setDocName(m_report.title());

    m_preview = new QPrintPreviewWidget(&m_printer, this);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { util::RunGuarded([&] { m_report.print(*printer); }); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePageLabel);

    // The lambdas capture this and read m_preview only when a button is pressed, so m_preview must
    // already exist at that point, as it does here.
    PreviewCommands commands;
    commands.print = [this] { print(); };
    commands.exportFile = [this] { exportFile(); };
    commands.zoomIn = [this] { m_preview->zoomIn(); };
    commands.zoomOut = [this] { m_preview->zoomOut(); };
    commands.fitWidth = [this] { m_preview->fitToWidth(); };
    commands.fitPage = [this] { m_preview->fitInView(); };
    commands.firstPage = [this] { setCurrentPage(1); };
    commands.priorPage = [this] { setCurrentPage(currentPage() - 1); };
    commands.nextPage = [this] { setCurrentPage(currentPage() + 1); };
    commands.lastPage = [this] { setCurrentPage(pageCount()); };
    // m_pageLabel is filled in through the reference parameter. updatePageLabel dereferences it,
    // so no label update may come before this line.
    m_toolBar = MakePreviewToolBar(this, commands, m_pageLabel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_preview, 1);

    // The pages are rendered first so that pageCount() is known when the label is first written.
    m_preview->updatePreview();
    updatePageLabel();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const {
    return m_preview->pageCount();
}

int ReportPreview::currentPage() const {
    return m_preview->currentPage();
}

void ReportPreview::setCurrentPage(int page) {
    // The page is kept within 1..pageCount(), with at least 1 as the upper bound. With 3 pages,
    // "prior" from page 1 asks for 0 and gets 1, and 5 becomes 3. With 0 pages every request
    // becomes 1.
    m_preview->setCurrentPage(std::clamp(page, 1, std::max(1, pageCount())));
    updatePageLabel();
}

QString ReportPreview::pageText() const {
    return m_pageLabel->text();
}

void ReportPreview::updatePageLabel() {
    m_pageLabel->setText(QStringLiteral(" Strana %1 z %2 ").arg(currentPage()).arg(pageCount()));
}

void ReportPreview::print() {
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Tisk – %1").arg(m_report.title()));
    // QPrintPreviewWidget::print prints to its own printer, which is m_printer. Settings accepted
    // in the dialog therefore apply to the pages.
    if (dialog.exec() == QDialog::Accepted)
        m_preview->print();
}

void ReportPreview::exportTo(const QString& path) const {
    // The suffix is lower-cased, so "Report.PDF" and "report.pdf" choose the same writer.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        m_report.exportPdf(path);
    else if (suffix == QLatin1String("csv"))
        m_report.exportCsv(path);
    else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        m_report.exportHtml(path);
    else if (suffix == QLatin1String("txt"))
        m_report.exportText(path);
    else if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
             suffix == QLatin1String("jpeg"))
        m_report.exportImage(path, std::max(1, currentPage()));
    else
        throw ReportError(QStringLiteral("A report cannot be exported to a file of the kind "
                                         "\"%1\".")
                              .arg(suffix));
}

void ReportPreview::exportFile() {
    static const QStringList filters = {
        QStringLiteral("PDF (*.pdf)"),
        QStringLiteral("CSV, středník (*.csv)"),
        QStringLiteral("HTML (*.html *.htm)"),
        QStringLiteral("Text (*.txt)"),
        QStringLiteral("Obrázek stránky PNG (*.png)"),
        QStringLiteral("Obrázek stránky JPEG (*.jpg *.jpeg)"),
    };
    static const QStringList suffixes = {
        QStringLiteral("pdf"), QStringLiteral("csv"), QStringLiteral("html"),
        QStringLiteral("txt"), QStringLiteral("png"), QStringLiteral("jpg"),
    };
    // Passed by pointer, this variable receives the filter the user picks in the dialog.
    QString selected = filters.first();
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export – %1").arg(m_report.title()), m_report.title(),
        filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets the one that belongs to the chosen filter, matched by
    // position, so the two lists must stay in the same order. For example, "Ceník" with the HTML
    // filter gives index 2 and becomes "Ceník.html"; an unmatched filter gives -1, which is raised
    // to 0 and yields "pdf".
    if (QFileInfo(path).suffix().isEmpty())
        path +=
            QLatin1Char('.') + suffixes.value(std::max<qsizetype>(0, filters.indexOf(selected)));
    // Runs inside util::RunGuarded; exportTo throws ReportError for a suffix it does not know.
    util::RunGuarded([&] { exportTo(path); });
}

QMdiArea* EnclosingMdiArea(QWidget* window) {
    // The search starts at the window's parent, so a QMdiArea passed as the window is not returned
    // for itself. A null window yields null.
    for (QWidget* w = window ? window->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QMdiArea*>(w))
            return area;
    return nullptr;
}

void ShowReportPreviewFor(QWidget* window, RenderedReport report) {
    if (QMdiArea* area = EnclosingMdiArea(window)) {
        ShowReportPreview(*area, std::move(report));
        return;
    }
    // A preview standing alone has no parent and deletes itself when closed.
    auto* preview = new ReportPreview(std::move(report));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
}

ReportPreview* ShowReportPreview(QMdiArea& area, RenderedReport report) {
    const QString title = report.title();
    if (QWidget* old = widgets::FindMdiChild(
            area, [](const QWidget* w) { return qobject_cast<const ReportPreview*>(w) != nullptr; },
            title)) {
        // Inside an area the preview's parent is its QMdiSubWindow. Closing that, rather than the
        // preview alone, keeps an empty frame from staying behind.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(old->parentWidget()))
            sub->close();
        else
            old->close();
    }
    auto* preview = new ReportPreview(std::move(report));
    QMdiSubWindow* sub = area.addSubWindow(preview);
    // The sub-window and the preview inside it are deleted when the sub-window is closed.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(title);
    sub->showMaximized();
    area.setActiveSubWindow(sub);
    return preview;
}

} // namespace reports
