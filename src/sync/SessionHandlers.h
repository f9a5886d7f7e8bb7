#pragma once

// The one place that knows which handler works off which request kind. The
// communication window and the headless run both fill their runner from here,
// so that a request behaves the same whoever runs it.

namespace synchro {

class QueueRunner;

// Registers the handler of every request kind this program can run, and of the
// system operations that open each session.
void RegisterSessionHandlers(QueueRunner& runner);

} // namespace synchro
