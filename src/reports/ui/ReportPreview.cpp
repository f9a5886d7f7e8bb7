#include "ReportPreview.h"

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

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBarPreview"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto add = [this](const QString& name, const QString& text, const QString& picture,
                      const QKeySequence& key, auto slot) {
        QAction* action = m_toolBar->addAction(widgets::CommandIcon(picture), text);
        action->setObjectName(name);
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // The page steps show only their pictures; their names are in the tool tips.
    auto step = [this](QAction* action) {
        if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    };
    add(QStringLiteral("Print"), QStringLiteral("Tisk"), QStringLiteral("Print"),
        QKeySequence::Print, [this] { print(); });
    add(QStringLiteral("Export"), QStringLiteral("Export"), QStringLiteral("Export"),
        QKeySequence::SaveAs, [this] { exportFile(); });
    m_toolBar->addSeparator();
    add(QStringLiteral("ZoomIn"), QStringLiteral("Přiblížit"), QStringLiteral("ZoomIn"),
        QKeySequence::ZoomIn, [this] { m_preview->zoomIn(); });
    add(QStringLiteral("ZoomOut"), QStringLiteral("Oddálit"), QStringLiteral("ZoomOut"),
        QKeySequence::ZoomOut, [this] { m_preview->zoomOut(); });
    add(QStringLiteral("FitWidth"), QStringLiteral("Na šířku"), QStringLiteral("FitWidth"),
        QKeySequence(), [this] { m_preview->fitToWidth(); });
    add(QStringLiteral("FitPage"), QStringLiteral("Celá stránka"), QStringLiteral("FitPage"),
        QKeySequence(), [this] { m_preview->fitInView(); });
    m_toolBar->addSeparator();
    step(add(QStringLiteral("FirstPage"), QStringLiteral("První stránka"), QStringLiteral("First"),
             QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { setCurrentPage(1); }));
    step(add(QStringLiteral("PriorPage"), QStringLiteral("Předchozí stránka"),
             QStringLiteral("Prior"), QKeySequence(Qt::Key_PageUp),
             [this] { setCurrentPage(currentPage() - 1); }));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    m_toolBar->addWidget(m_pageLabel);
    step(add(QStringLiteral("NextPage"), QStringLiteral("Další stránka"), QStringLiteral("Next"),
             QKeySequence(Qt::Key_PageDown), [this] { setCurrentPage(currentPage() + 1); }));
    step(add(QStringLiteral("LastPage"), QStringLiteral("Poslední stránka"), QStringLiteral("Last"),
             QKeySequence(Qt::CTRL | Qt::Key_End), [this] { setCurrentPage(pageCount()); }));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_preview, 1);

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
    if (dialog.exec() == QDialog::Accepted)
        m_preview->print();
}

void ReportPreview::exportTo(const QString& path) const {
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
    QString selected = filters.first();
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export – %1").arg(m_report.title()), m_report.title(),
        filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path +=
            QLatin1Char('.') + suffixes.value(std::max<qsizetype>(0, filters.indexOf(selected)));
    util::RunGuarded([&] { exportTo(path); });
}

ReportPreview* ShowReportPreview(QMdiArea& area, RenderedReport report) {
    const QString title = report.title();
    if (QWidget* old = widgets::FindMdiChild(
            area, [](const QWidget* w) { return qobject_cast<const ReportPreview*>(w) != nullptr; },
            title)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(old->parentWidget()))
            sub->close();
        else
            old->close();
    }
    auto* preview = new ReportPreview(std::move(report));
    QMdiSubWindow* sub = area.addSubWindow(preview);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(title);
    sub->showMaximized();
    area.setActiveSubWindow(sub);
    return preview;
}

} // namespace reports
