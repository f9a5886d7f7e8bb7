#include "ordering/ui/OrderViews.h"

#include "util/UserMessages.h"

#include <QString>

namespace ordering {

void ShowOrderItems(const widgets::WindowContext& context, int orderId, QWidget* parent) {
    (void)context;
    (void)orderId;
    (void)parent;
    util::userMessages().error(QStringLiteral("Přehled položek objednávky zatím není k dispozici."));
}

void PrintOrder(const widgets::WindowContext& context, int orderId) {
    (void)context;
    (void)orderId;
    util::userMessages().error(QStringLiteral("Tisk objednávky zatím není k dispozici."));
}

} // namespace ordering
