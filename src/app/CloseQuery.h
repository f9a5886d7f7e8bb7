#pragma once

#include <QString>
#include <functional>

namespace app {

// What the main window's close query does next.
enum class CloseStep {
    Ask,              // ask "Přejete si ukončit aplikaci?"
    OrderAtSupplier,  // refuse: an order is at the supplier and must be completed
    Refuse,           // refuse: whether an order is at the supplier cannot be told
};

struct CloseDecision {
    CloseStep step = CloseStep::Ask;
    QString error; // the database error that was met, to be shown; empty: none
};

// Decides the close query from the question whether an order is at the
// supplier. A lost connection cannot be asked and must not keep the program
// open, so the confirmation is asked anyway; any other error keeps the refusal,
// as an order may be at the supplier.
CloseDecision DecideClose(const std::function<bool()>& hasOrderAtSupplier);

} // namespace app
