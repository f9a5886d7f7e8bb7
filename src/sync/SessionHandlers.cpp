/*
 * Registers every handler this program runs on the one runner. The statistics, invoice and
 * discount updates come through RegisterDataUpdates, and the program download takes its settings
 * from the program.
 */
#include "sync/SessionHandlers.h"

#include "sync/CatalogUpdate.h"
#include "sync/OrderExchange.h"
#include "sync/PriceListUpdate.h"
#include "sync/ProgramDownload.h"
#include "sync/SystemOperations.h"
#include "sync/UpdateSupport.h"
#include "sync/UserDataUpdate.h"

namespace synchro {

void RegisterSessionHandlers(QueueRunner& runner) {
    RegisterSystemOperations(runner);
    RegisterCatalogUpdate(runner);
    RegisterDataUpdates(runner);
    RegisterPriceListUpdate(runner);
    RegisterUserDataUpdate(runner);
    RegisterOrderExchange(runner);
    // The download handler alone gets settings, read from the running program at registration
    // time.
    RegisterProgramDownload(runner, ProgramDownloadSettings::FromProgram());
}

} // namespace synchro
