#include "ordering/ui/OrderViews.h"

#include "db/Database.h"
#include "ordering/ui/Fobjednavka.h"
#include "reports/OrderReport.h"
#include "reports/ui/SpoolPreview.h"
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
        // Made page by page on a connection of its own, with its progress;
        // without the main window (a window shown on its own) the preview
        // gets a window of its own.
        QMdiArea* area = programMdiArea();
        reports::StartReportPreview(area, area ? area->window() : QApplication::activeWindow(),
                                    reports::OrderReport(orderId), context.database->params());
    });
}

} // namespace ordering
