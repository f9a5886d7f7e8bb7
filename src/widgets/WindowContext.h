#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace accounts {
struct TLoginUserInfo;
}
namespace db {
class Database;
}
namespace platform {
class DialUpService;
}
namespace synchro {
class TAkce;
}
namespace util {
class ChangeNotifications;
}

namespace widgets {

// What a child window is given by the program when it is opened: the shared
// data and the few services of the main window it may use. Windows take it in
// their constructor and keep it; nothing reaches for the main window itself.
struct WindowContext {
    db::Database* database = nullptr;
    const accounts::TLoginUserInfo* user = nullptr; // the logged-in local user and account
    synchro::TAkce* actionQueue = nullptr;          // requests for the server session
    util::ChangeNotifications* changes = nullptr;   // what changed in the local data
    // Runs a main command by name as its menu entry would (only when enabled);
    // false when it did not run.
    std::function<bool(const QString& command)> runCommand;
    // Opens (or brings forward) the window of a command through the program's
    // registry; an unknown command is an error.
    std::function<QWidget*(const QString& command)> openWindow;
    // The command's window while it is open, else nullptr; opens nothing.
    std::function<QWidget*(const QString& command)> findWindow;
    // Status bar: "Filtr aktivní" while a list is filtered, empty otherwise.
    std::function<void(const QString& text)> setFilterIndicator;
    // The machine's dial-up networking, which the server session hangs up after
    // a run; none: unavailable.
    platform::DialUpService* dialUp = nullptr;
    // The account's own data were downloaded: the program's session state moves
    // on (a first run is finished, a new account becomes usable).
    std::function<void()> userUpdateStored;
};

} // namespace widgets
