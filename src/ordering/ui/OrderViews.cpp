#include "ordering/ui/OrderViews.h"

#include "ordering/ui/Fobjednavka.h"
#include "reports/OrderReport.h"
#include "reports/ui/ReportPreview.h"
#include "util/ErrorBoundary.h"
#include "widgets/WindowContext.h"

#include <QApplication>
#include <QMdiArea>

namespace ordering {

namespace {

// The main window's area of child windows: the active window's first, else
// that of any top-level window that has one.
QMdiArea* programMdiArea() {
    QList<QWidget*> candidates;
    if (QWidget* active = QApplication::activeWindow())
        candidates << active;
    candidates << QApplication::topLevelWidgets();
    for (QWidget* top : candidates) {
        if (auto* area = qobject_cast<QMdiArea*>(top))
            return area;
        if (auto* area = top->findChild<QMdiArea*>())
            return area;
    }
    return nullptr;
}

} // namespace

void ShowOrderItems(const widgets::WindowContext& context, int orderId, QWidget* parent) {
    util::RunGuarded([&] {
        auto* view = new Tfobjednavka(context, orderId, parent);
        view->setAttribute(Qt::WA_DeleteOnClose); // the view exists only while shown
        view->exec();
    });
}

void PrintOrder(const widgets::WindowContext& context, int orderId) {
    util::RunGuarded([&] {
        reports::RenderedReport rendered = reports::OrderReport(orderId).run(*context.database);
        if (QMdiArea* area = programMdiArea()) {
            reports::ShowReportPreview(*area, std::move(rendered));
            return;
        }
        // Without the main window (a window shown on its own) the preview
        // gets a window of its own.
        auto* preview = new reports::ReportPreview(std::move(rendered));
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->show();
    });
}

} // namespace ordering
