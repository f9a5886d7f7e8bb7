#include "sync/SessionHandlers.h"

#include "sync/UpdateSupport.h"

namespace synchro {

void RegisterSessionHandlers(QueueRunner& runner) {
    RegisterDataUpdates(runner);
}

} // namespace synchro
