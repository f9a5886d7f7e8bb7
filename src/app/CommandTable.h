#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace app {

class MainActions;

// When a main command may run.
enum class Enabling {
    Always,
    Never,
    SessionNormal,  // logged in and the session is normal: updates, lists, orders
    FirstRunToo,    // also in a first run: user update, communication, accounts
    LoggedOrFinished, // logout
    DialUp,         // a dial-up service with at least one entry
    ActiveChild,    // a child window is active
    AnyChild,       // some child window is open
    Navigation,     // decided by the focused grid's dataset
};

// What a command does when triggered.
enum class Effect {
    Shell,   // the main window's own work (window menu, login, exit, help...)
    Queue,   // queues update requests, then opens the communication window
    Window,  // opens its window through the window registry
    Feature, // work of a feature that is not a window (export, dial-up...), registered with the windows
};

// One main command, declared once: menus, tool bars, hints and enabling are
// all built from this.
struct Command {
    QString name;      // also the QAction's objectName
    QString caption;   // menu text, "&" before the access key
    QString hint;      // tool tip
    QString longHint;  // status bar text; empty: the hint
    QString iconText;  // tool bar text; empty: the caption
    QString picture;   // name of the 24-pixel picture; empty: the command's name
    QString shortcut;  // portable key sequence text, e.g. "Ctrl+N"
    Enabling enabling = Enabling::Always;
    Effect effect = Effect::Shell;
    void (MainActions::*queue)() = nullptr; // Effect::Queue: the requests it queues
};

// Every main command, in declaration order.
const std::vector<Command>& Commands();
// The command of a name; nullptr for an unknown name.
const Command* FindCommand(const QString& name);

// A menu or tool bar: command names, "-" for a separator and ">Name" for the
// submenu of that object name (declared in Menus() as well).
struct CommandGroup {
    QString objectName;
    QString title;
    QStringList items;
};

// The menu bar's menus in order, followed by the submenus they refer to.
const std::vector<CommandGroup>& Menus();
// The two tool bar bands.
const std::vector<CommandGroup>& ToolBars();

} // namespace app
