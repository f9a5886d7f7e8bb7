#pragma once

// Reads a received document the way the session's handlers do: through the typed
// view of its root, every getter of every section and item, converting decimals
// and dates and fitting texts into the database's character set. Conversion
// errors are the expected answer to bad values; anything else escaping, or a
// fitted text that still does not fit, is a fault.

#include "protocol/XmlDocument.h"

namespace fuzzing {

void WalkDocument(const protocol::XmlDocumentPtr& document);

// Every text of the server goes through this before it is stored.
void CheckFitted(const QString& text);

} // namespace fuzzing
