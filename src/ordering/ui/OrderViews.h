#pragma once

// The order views other windows open: the items of one order and its print.

class QWidget;

namespace widgets {
struct WindowContext;
}

namespace ordering {

// The items view of an order ("Přehled položek objednávky č.%d"), modal.
void ShowOrderItems(const widgets::WindowContext& context, int orderId, QWidget* parent);

// The order print ("Objednávka č.%d") in a preview with printing and exports.
void PrintOrder(const widgets::WindowContext& context, int orderId);

} // namespace ordering
