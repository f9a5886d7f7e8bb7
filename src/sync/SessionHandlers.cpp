#include "sync/SessionHandlers.h"

#include "sync/PriceListUpdate.h"
#include "sync/UpdateSupport.h"

namespace synchro {

void RegisterSessionHandlers(QueueRunner& runner) {
    RegisterDataUpdates(runner);
    RegisterPriceListUpdate(runner);
}

} // namespace synchro
