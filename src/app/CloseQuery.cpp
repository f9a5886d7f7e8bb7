/*
 * Turns the answer to whether an order is at the supplier into a close step, sending a lost
 * connection to the ordinary question and any other failure to a refusal with its text.
 */
#include "app/CloseQuery.h"

#include "db/DbError.h"
#include "util/ErrorBoundary.h"

namespace app {

CloseDecision DecideClose(const std::function<bool()>& hasOrderAtSupplier) {
    try {
        return {hasOrderAtSupplier() ? CloseStep::OrderAtSupplier : CloseStep::Ask, {}};
    } catch (const db::DbError& error) {
        return {error.isConnectionLost() ? CloseStep::Ask : CloseStep::Refuse, error.message()};
    } catch (const std::exception& error) {
        return {CloseStep::Refuse, util::ErrorText(error)};
    }
}

} // namespace app
