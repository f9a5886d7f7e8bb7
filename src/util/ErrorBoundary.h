#pragma once

#include <QString>
#include <functional>

namespace util {

// The text an error carries, for the user: the exception's own message (the
// data layer and the protocol put the underlying text there).
QString ErrorText(const std::exception& error);

// Runs a piece of work that a user started (a command, a control's reaction to
// input). An error that leaves it is shown in the program's error box and ends
// only that piece of work. Returns false after an error.
bool RunGuarded(const std::function<void()>& work);

} // namespace util
