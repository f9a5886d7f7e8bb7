#pragma once

#include "widgets/MdiChild.h"
#include "widgets/WindowContext.h"

#include <QHash>
#include <QMdiArea>
#include <QPointer>
#include <QString>
#include <concepts>
#include <functional>
#include <stdexcept>

namespace app {

// How a command's window is opened.
struct WindowSpec {
    QString windowClass; // the class the window is looked up by, as the program names it
    QString caption;     // an open window of the class counts only with this caption; empty: any
    bool restore = true; // a minimised window comes back to normal size
    bool maximised = false;
    bool modal = false; // a dialog: shown modally and freed when it ends, not a child window
};

// A command that names no window, or a window this build does not have.
class WindowRegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Maps each command that opens a window to the factory of that window, and
// each command of a feature that is not a window to its work. Every window is
// opened through here, so at most one of a class (and caption) exists, and each
// gets the program's window context.
class WindowRegistry {
public:
    using Factory = std::function<QWidget*(const widgets::WindowContext&)>;
    using Work = std::function<void(const widgets::WindowContext&)>;

    WindowRegistry(QMdiArea& area, widgets::WindowContext context)
        : m_area(&area), m_context(std::move(context)) {}

    // A window the program knows but this build cannot make yet: opening it is
    // an error the user is told about.
    void Declare(const QString& command, WindowSpec spec);

    // The window of a command, of class T, made by the factory when none is open.
    // A factory that finds nothing to show tells the user why and returns
    // nullptr: nothing opens.
    template <class T>
        requires std::derived_from<T, QWidget>
    void Register(const QString& command, WindowSpec spec,
                  std::function<T*(const widgets::WindowContext&)> create) {
        Entry entry;
        entry.spec = std::move(spec);
        entry.isOfClass = [](const QWidget* w) { return dynamic_cast<const T*>(w) != nullptr; };
        entry.create = [create = std::move(create)](const widgets::WindowContext& context) {
            return static_cast<QWidget*>(create(context));
        };
        m_entries.insert(command, std::move(entry));
    }

    // Work of a command that opens no window (export, dial-up...); a WindowSpec
    // declared for the command before stays.
    void RegisterWork(const QString& command, Work work);

    bool IsDeclared(const QString& command) const { return m_entries.contains(command); }
    bool CanOpen(const QString& command) const;
    const WindowSpec* Spec(const QString& command) const;

    // Opens (or brings forward) the command's window and returns it; a modal
    // dialog returns nullptr after it ended, as does a factory that declined.
    // Throws WindowRegistryError for an unknown command or a window this build
    // does not have.
    QWidget* Open(const QString& command);
    // Runs the work of a command registered with RegisterWork.
    void RunWork(const QString& command);
    // The command's window while it is open, else nullptr.
    QWidget* FindOpen(const QString& command) const;

    const widgets::WindowContext& Context() const { return m_context; }

private:
    struct Entry {
        WindowSpec spec;
        std::function<bool(const QWidget*)> isOfClass;
        Factory create;
        Work work;
    };
    const Entry& entry(const QString& command) const;

    QPointer<QMdiArea> m_area;
    widgets::WindowContext m_context;
    QHash<QString, Entry> m_entries;
};

// The program's windows and feature commands: the one place that knows every
// window class.
void RegisterProgramWindows(WindowRegistry& registry);

} // namespace app
