/*
 * Previews a report whose pages arrive one by one in a PageSpool while it is still being made.
 * PageView, a scroll area, lays the pages out at one fixed step per page and draws only those in
 * view. SpoolPreview wraps it with the shared tool bar and a page label, and enables print and
 * export only once the spool is finished and no output job is running. Printing and PDF export run
 * as ReportJobs, each tracked by m_output and shown with a ReportProgress. StartReportPreview ties
 * a report run, its progress dialog and its preview together: the preview is shown at the first
 * page and closed if the run is cancelled or fails.
 */
#include "SpoolPreview.h"

#include "PreviewToolBar.h"
#include "ReportProgress.h"
#include "reports/ReportError.h"
#include "reports/ReportJob.h"
#include "reports/ReportStream.h"
#include "util/ErrorBoundary.h"
#include "util/UserMessages.h"
#include "widgets/ImageList.h"
#include "widgets/MdiChild.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

// The pages one under the other on a grey ground, drawn from the spool as
// they come into view.
class PageView : public QAbstractScrollArea {
public:
    explicit PageView(const PageSpool& spool, QWidget* parent)
        : QAbstractScrollArea(parent), m_spool(spool), m_painter(spool) {
        setObjectName(QStringLiteral("PageView"));
        const QPageLayout layout = spool.pageLayout();
        // m_full is the whole sheet and m_paintAt the offset of the printable area, both in layout
        // pixels. Painting scales both to the screen.
        m_full = QSizeF(layout.fullRectPixels(LayoutDpi).size());
        m_paintAt = QPointF(layout.paintRectPixels(LayoutDpi).topLeft());
        viewport()->setBackgroundRole(QPalette::Dark);
        viewport()->setAutoFillBackground(true);
        verticalScrollBar()->setSingleStep(20);
    }

    int pages() const { return m_pages; }
    void setPages(int pages) {
        m_pages = pages;
        updateScrollBars();
        viewport()->update();
    }
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom) {
        // The current page is taken before the zoom changes, because a new zoom changes pageStep
        // and would move the view off that page.
        const int page = currentPage();
        // A manual zoom ends fit mode, so resizing no longer refits. The zoom is kept within
        // 0.1..8; each tool bar step multiplies or divides it by 1.25.
        m_fit = Fit::None;
        m_zoom = std::clamp(zoom, 0.1, 8.0);
        updateScrollBars();
        showPage(page);
    }
    void fitWidth() {
        m_fit = Fit::Width;
        fit();
    }
    void fitPage() {
        m_fit = Fit::Page;
        fit();
    }

    // The page at the upper third of the view; 1 with no pages.
    int currentPage() const {
        const qreal y = verticalScrollBar()->value() + viewport()->height() / 3.0;
        // The page is the one whose slot holds the point a third of the way down the view. For
        // example, with a step of 1012, scroll 900 and a 600-pixel-high view, y is 1100 and the
        // page is 2.
        return std::clamp(int(y / pageStep()) + 1, 1, std::max(1, m_pages));
    }
    void showPage(int page) {
        // Scrolls so that the page's slot starts at the top of the view.
        verticalScrollBar()->setValue(int((page - 1) * pageStep()));
        viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(viewport());
        const qreal scale = pixelScale();
        const QSizeF size = m_full * scale;
        // A page narrower than the view is centred. A wider one starts at Gap and moves with the
        // horizontal scroll bar.
        const qreal left =
            std::max<qreal>(Gap, (viewport()->width() - size.width()) / 2) -
            horizontalScrollBar()->value();
        // Only pages from the first slot touching the view onward are drawn, and the loop stops at
        // the first page whose top lies below the view.
        const int first = std::max(0, int(verticalScrollBar()->value() / pageStep()));
        for (int page = first + 1; page <= m_pages; ++page) {
            const qreal top = Gap + (page - 1) * pageStep() - verticalScrollBar()->value();
            if (top > viewport()->height())
                break;
            const QRectF sheet(left, top, size.width(), size.height());
            painter.fillRect(sheet, Qt::white);
            painter.setPen(Qt::black);
            painter.drawRect(sheet);
            // Clip and transform are saved and restored for each page, so one page's setup does
            // not carry into the next. After the translate and scale, the page painter draws in
            // layout pixels from the printable area's corner.
            painter.save();
            painter.setClipRect(sheet);
            painter.translate(sheet.topLeft() + m_paintAt * scale);
            painter.scale(scale, scale);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // A page that fails to draw leaves its white sheet empty, and the remaining pages are
            // still drawn.
            util::RunGuarded([&] { m_painter.paint(painter, page); });
            painter.restore();
        }
    }

    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        // In fit mode a new viewport size means a new zoom. The scroll bars are then sized for the
        // new viewport.
        if (m_fit != Fit::None)
            fit();
        updateScrollBars();
    }

private:
    enum class Fit { None, Width, Page };
    static constexpr int Gap = 12;

    // Screen pixels per layout pixel.
    qreal pixelScale() const { return m_zoom * logicalDpiX() / LayoutDpi; }
    // The distance from one page's top to the next: the scaled sheet height plus one Gap.
    qreal pageStep() const { return m_full.height() * pixelScale() + Gap; }

    void fit() {
        const int page = currentPage();
        // Both the free width and height are kept to at least 50 pixels, so a tiny view still
        // yields a positive zoom.
        const qreal width = std::max(50, viewport()->width() - 2 * Gap);
        const qreal height = std::max(50, viewport()->height() - 2 * Gap);
        const qreal perZoom = qreal(logicalDpiX()) / LayoutDpi;
        // perZoom is the pixel scale at zoom 1. If the sheet is 1000 pixels wide at zoom 1 and 800
        // are free, the zoom is 0.8. Fitting the page also takes the smaller of that and the
        // height ratio.
        qreal zoom = width / (m_full.width() * perZoom);
        if (m_fit == Fit::Page)
            zoom = std::min(zoom, height / (m_full.height() * perZoom));
        m_zoom = zoom;
        updateScrollBars();
        showPage(page);
    }

    void updateScrollBars() {
        const qreal scale = pixelScale();
        // The content is Gap at the top plus one step per page. Ranges never go below 0 when the
        // content fits.
        const int total = int(m_pages * pageStep() + Gap);
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
        const int width = int(m_full.width() * scale + 2 * Gap);
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    }

    const PageSpool& m_spool;
    PagePainter m_painter;
    QSizeF m_full;
    QPointF m_paintAt;
    int m_pages = 0;
    qreal m_zoom = 1.0;
    Fit m_fit = Fit::Width;
};

SpoolPreview::SpoolPreview(std::shared_ptr<PageSpool> spool, QWidget* parent)
    : QWidget(parent), m_spool(std::move(spool)), m_printer(QPrinter::HighResolution) {
    setWindowTitle(m_spool->title());
    m_printer.setPageLayout(m_spool->pageLayout());
    m_printer.setDocName(m_spool->title());
    // The view is built before the command lambdas, which call it.
    m_view = new PageView(*m_spool, this);

    PreviewCommands commands;
    commands.print = [this] { print(); };
    commands.exportFile = [this] { exportFile(); };
    commands.zoomIn = [this] { m_view->setZoom(m_view->zoom() * 1.25); };
    commands.zoomOut = [this] { m_view->setZoom(m_view->zoom() / 1.25); };
    commands.fitWidth = [this] { m_view->fitWidth(); };
    commands.fitPage = [this] { m_view->fitPage(); };
    commands.firstPage = [this] { setCurrentPage(1); };
    commands.priorPage = [this] { setCurrentPage(currentPage() - 1); };
    commands.nextPage = [this] { setCurrentPage(currentPage() + 1); };
    commands.lastPage = [this] { setCurrentPage(pageCount()); };
    m_toolBar = MakePreviewToolBar(this, commands, m_pageLabel);
    // Scrolling changes the current page, so the label follows every scroll bar movement.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &SpoolPreview::updatePageLabel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view, 1);
    // Sets up the page count, label and action states for whatever the spool already holds.
    pagesChanged();
}

SpoolPreview::~SpoolPreview() {
    delete m_output; // stops printing or writing and waits for its thread
}

int SpoolPreview::pageCount() const {
    return m_view->pages();
}

int SpoolPreview::currentPage() const {
    return m_view->currentPage();
}

void SpoolPreview::setCurrentPage(int page) {
    m_view->showPage(std::clamp(page, 1, std::max(1, pageCount())));
    updatePageLabel();
}

qreal SpoolPreview::zoomFactor() const {
    return m_view->zoom();
}

QString SpoolPreview::pageText() const {
    return m_pageLabel->text();
}

void SpoolPreview::pagesChanged() {
    m_view->setPages(m_spool->pageCount());
    updatePageLabel();
    updateActions();
}

void SpoolPreview::updatePageLabel() {
    m_pageLabel->setText(QStringLiteral(" Strana %1 z %2%3 ")
                             .arg(currentPage())
                             .arg(pageCount())
                             .arg(m_spool->finished() ? QString() : QStringLiteral("…")));
}

void SpoolPreview::updateActions() {
    const bool ready = m_spool->finished() && !m_output;
    // The actions are found among the children by their object names. If a name is missing,
    // nothing changes for that action.
    for (const char* name : {"Print", "Export"})
        if (auto* action = findChild<QAction*>(QString::fromLatin1(name)))
            action->setEnabled(ready);
}

ReportJob* SpoolPreview::runWithProgress(ReportJob* job, const QString& task) {
    // m_output is set first, so updateActions disables print and export while this job runs.
    m_output = job;
    updateActions();
    auto* progress = new ReportProgress(m_spool->title(), task, this);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setProgress(0, -1);
    connect(job, &ReportJob::progress, progress,
            [progress](int pages, qint64) { progress->setProgress(pages, -1); });
    connect(progress, &ReportProgress::cancelRequested, job, &ReportJob::cancel);
    // The same closing step runs whether the job finishes, is cancelled or fails. The job is
    // deleted later because this runs from one of its own signals. Clearing m_output re-enables
    // the actions.
    auto done = [this, job, progress] {
        progress->finish();
        job->deleteLater();
        m_output = nullptr;
        updateActions();
    };
    // The preview is the context object, so these connections end if the preview is destroyed
    // first.
    connect(job, &ReportJob::finished, this, done);
    connect(job, &ReportJob::cancelled, this, done);
    connect(job, &ReportJob::failed, this, [done](const QString& message) {
        done();
        util::userMessages().error(message);
    });
    progress->show();
    return job;
}

void SpoolPreview::print() {
    // The same guard as updateActions, for calls that do not go through the disabled actions.
    if (!m_spool->finished() || m_output)
        return;
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Tisk – %1").arg(m_spool->title()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    runWithProgress(StartPrint(m_spool, &m_printer, this),
                    QStringLiteral("Tisk sestavy %1").arg(m_spool->title()));
}

ReportJob* SpoolPreview::exportTo(const QString& path) {
    if (!m_spool->finished())
        throw ReportError(QStringLiteral("Sestava se ještě připravuje."));
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Only a PDF goes to a job and returns it. The other formats are written here at once, and
    // nullptr is returned.
    if (suffix == QLatin1String("pdf"))
        return runWithProgress(StartPdfExport(m_spool, path, this),
                               QStringLiteral("Zápis do souboru %1").arg(path));
    if (suffix == QLatin1String("csv"))
        WriteSpoolCsv(*m_spool, path);
    else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        WriteSpoolHtml(*m_spool, path);
    else if (suffix == QLatin1String("txt"))
        WriteSpoolText(*m_spool, path);
    else if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
             suffix == QLatin1String("jpeg"))
        WriteSpoolImage(*m_spool, path, std::max(1, currentPage()));
    else
        throw ReportError(QStringLiteral("A report cannot be exported to a file of the kind "
                                         "\"%1\".")
                              .arg(suffix));
    return nullptr;
}

void SpoolPreview::exportFile() {
    if (!m_spool->finished() || m_output)
        return;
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
    QString selected = filters.first();
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export – %1").arg(m_spool->title()), m_spool->title(),
        filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path +=
            QLatin1Char('.') + suffixes.value(std::max<qsizetype>(0, filters.indexOf(selected)));
    util::RunGuarded([&] { exportTo(path); });
}

namespace {

void showPreview(QMdiArea* area, SpoolPreview* preview) {
    // Without an area, the preview becomes a window of its own that deletes itself when closed.
    if (!area) {
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->resize(900, 700);
        preview->show();
        return;
    }
    QMdiSubWindow* sub = area->addSubWindow(preview);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(preview->windowTitle());
    sub->showMaximized();
    area->setActiveSubWindow(sub);
}

void closePreview(SpoolPreview* preview) {
    // Three cases: inside a sub-window, the sub-window is closed; shown on its own, the preview is
    // closed and deletes itself; never shown, it has no delete-on-close flag and is deleted later
    // from the event loop.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(preview->parentWidget()))
        sub->close();
    else if (preview->isVisible())
        preview->close();
    else
        preview->deleteLater();
}

} // namespace

ReportRunWindows StartReportPreview(QMdiArea* area, QWidget* dialogParent, Report report,
                                    const db::ConnectParams& params, int blockRows,
                                    std::function<void(int)> workerHook) {
    const QString title = report.title();
    if (area) {
        if (QWidget* old = widgets::FindMdiChild(
                *area,
                [](const QWidget* w) { return qobject_cast<const SpoolPreview*>(w) != nullptr; },
                title))
            closePreview(static_cast<SpoolPreview*>(old));
    }
    // The spool is shared by the preview, the run and any later print or PDF job.
    auto spool = std::make_shared<PageSpool>(title, report.reportTemplate().landscape);
    ReportRunWindows windows;
    windows.preview = new SpoolPreview(spool);
    SpoolPreview* preview = windows.preview;
    // The run belongs to its preview: closing the preview stops it.
    windows.job = StartReportRun(std::move(report), params, spool, preview, blockRows,
                                 std::move(workerHook));
    windows.progress = new ReportProgress(title, QStringLiteral("Příprava sestavy %1").arg(title),
                                          dialogParent);
    ReportProgress* progress = windows.progress;
    progress->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog's parent (the window that started the run) may go first.
    QPointer<ReportProgress> guard(progress);
    // If the preview goes away while the run is still open, the progress dialog is ended with
    // finish, which closes it instead of asking to cancel.
    QObject::connect(preview, &QObject::destroyed, progress, [guard] {
        if (guard)
            guard->finish();
    });
    QObject::connect(progress, &ReportProgress::cancelRequested, windows.job, &ReportJob::cancel);
    QObject::connect(windows.job, &ReportJob::progress, preview,
                     [preview, guard, area, shown = false](int pages, qint64 rows) mutable {
                         if (guard)
                             guard->setProgress(pages, rows);
                         preview->pagesChanged();
                         if (pages > 0 && !shown) {
                             shown = true;
                             showPreview(area, preview);
                         }
                     });
    QObject::connect(windows.job, &ReportJob::finished, preview, [preview, guard, area] {
        if (guard)
            guard->finish();
        preview->pagesChanged();
        // A run that finishes without any page having been reported is shown here.
        if (!preview->isVisible())
            showPreview(area, preview);
    });
    QObject::connect(windows.job, &ReportJob::cancelled, preview, [preview, guard] {
        if (guard)
            guard->finish();
        // A cancelled or failed run closes its preview whether or not it was ever shown;
        // closePreview handles each case.
        closePreview(preview);
    });
    QObject::connect(windows.job, &ReportJob::failed, preview,
                     [preview, guard](const QString& message) {
                         if (guard)
                             guard->finish();
                         closePreview(preview);
                         util::userMessages().error(message);
                     });
    progress->show();
    return windows;
}

} // namespace reports
