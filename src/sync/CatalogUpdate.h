#pragma once

// The catalog update: code lists, manufacturers, the e-shop category tree, goods
// with their pictures, substitutes, placements of goods in the tree and the
// complete free-stock snapshot, applied in one transaction with the server's
// date of the data.

#include "protocol/Message.h"

namespace synchro {

class HandlerContext;

// The stages of the update's transaction, in their order (HandlerContext::
// BeginStage), before CommitStage.
namespace catalog_stage {
inline constexpr char CodeLists[] = "číselníky";
inline constexpr char Goods[] = "karty zboží";
inline constexpr char Deletions[] = "mazání";
inline constexpr char Substitutes[] = "náhrady";
inline constexpr char Placements[] = "zařazení do kategorií";
inline constexpr char Stock[] = "stav skladu";
inline constexpr char Date[] = "datum aktualizace";
} // namespace catalog_stage
class QueueRunner;
class ServerSession;

// Handler of request kind 10 ("Akt. sortimentu"). It reports its own failure: the
// transaction is rolled back, an error dialog names the failure and the last
// procedure called with its key, and it returns normally, so the run goes on and
// the request leaves the queue. Asks from the stored dates of kinds 1 ("datum")
// and 7 ("datum_kat") and stores the document's date for both, for every account.
void CatalogUpdate(HandlerContext& context, ServerSession& session, protocol::TIMessage& request);

void RegisterCatalogUpdate(QueueRunner& runner);

} // namespace synchro
