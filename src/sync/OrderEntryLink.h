#pragma once

// What the order handlers may do with the order entry window while it is open.
// The window implements it; the session reaches it through its handler context
// and never knows the window itself. Without an open window nothing of it runs.

#include <optional>

namespace synchro {

class OrderEntryLink {
public:
    virtual ~OrderEntryLink() = default;

    // The window started the running send itself (its send command), so it
    // wants to see the answer at once.
    virtual bool SendStarted() const = 0;
    // Reloads the current order with its items, sums and answers.
    virtual void CloseOpenObj() = 0;
    // Brings the window to the front of the workspace.
    virtual void BringToFront() = 0;
    // The order the window shows; none without one.
    virtual std::optional<int> CurrentOrderId() const = 0;
    // After the completion of the order it shows: leaves the window without a
    // current order.
    virtual void ActionSaveObj() = 0;
};

} // namespace synchro
