#include "sync/SessionHandlers.h"

#include "sync/PriceListUpdate.h"
#include "sync/UpdateSupport.h"
#include "sync/UserDataUpdate.h"

namespace synchro {

void RegisterSessionHandlers(QueueRunner& runner) {
    RegisterDataUpdates(runner);
    RegisterPriceListUpdate(runner);
    RegisterUserDataUpdate(runner);
}

} // namespace synchro
