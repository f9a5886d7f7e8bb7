#include "sync/SessionHandlers.h"

#include "sync/CatalogUpdate.h"
#include "sync/UpdateSupport.h"

namespace synchro {

void RegisterSessionHandlers(QueueRunner& runner) {
    RegisterCatalogUpdate(runner);
    RegisterDataUpdates(runner);
}

} // namespace synchro
