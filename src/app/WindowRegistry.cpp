/*
 * Keeps one Entry per command name. Declare, Register and RegisterWork fill the entries; Open,
 * RunWork and FindOpen use them. A command without an entry, or whose entry lacks what is asked,
 * throws WindowRegistryError with a Czech message that names the command by its menu caption.
 * Child windows are made and found through the MDI helpers with the entry's class test and
 * caption, so an open window that matches is brought forward instead of a second one being made.
 */
#include "app/WindowRegistry.h"

#include "app/CommandTable.h"

#include <QDialog>
#include <QMdiSubWindow>
#include <memory>

namespace app {

namespace {

// How the user knows a command: its caption in the menus.
QString UserName(const QString& command) {
    const Command* c = FindCommand(command);
    if (!c || c->caption.isEmpty())
        return QStringLiteral("Tento příkaz");
    // The '&' accelerator marks are removed: a caption "&Zboží" reads "Příkaz „Zboží“".
    return QStringLiteral("Příkaz „%1“").arg(QString(c->caption).remove(QLatin1Char('&')));
}

} // namespace

void WindowRegistry::Declare(const QString& command, WindowSpec spec) {
    Entry entry;
    entry.spec = std::move(spec);
    // insert replaces any earlier entry of the command, including its factory or work.
    m_entries.insert(command, std::move(entry));
}

void WindowRegistry::RegisterWork(const QString& command, Work work) {
    // operator[] makes an empty entry if the command was never declared, so RegisterWork also
    // works without Declare. Clearing the factory and class test means the command no longer opens
    // or finds a window.
    Entry& entry = m_entries[command]; // keeps the name a Declare gave the work
    entry.create = nullptr;
    entry.isOfClass = nullptr;
    entry.work = std::move(work);
}

const WindowRegistry::Entry& WindowRegistry::entry(const QString& command) const {
    const auto it = m_entries.constFind(command);
    if (it == m_entries.constEnd())
        throw WindowRegistryError(
            QStringLiteral("%1 v této verzi programu nic neotevírá.").arg(UserName(command))
                .toStdString());
    return it.value();
}

bool WindowRegistry::CanOpen(const QString& command) const {
    const auto it = m_entries.constFind(command);
    // A declared-only entry has neither a factory nor work, so CanOpen is false even though
    // IsDeclared is true.
    return it != m_entries.constEnd() && (it->create || it->work);
}

const WindowSpec* WindowRegistry::Spec(const QString& command) const {
    const auto it = m_entries.constFind(command);
    return it == m_entries.constEnd() ? nullptr : &it->spec;
}

QWidget* WindowRegistry::Open(const QString& command) {
    const Entry& e = entry(command);
    if (!e.create)
        throw WindowRegistryError(
            QStringLiteral("%1 v této verzi programu zatím není k dispozici.")
                .arg(UserName(command))
                .toStdString());
    if (e.spec.modal) {
        // The unique_ptr deletes the dialog when Open returns, after exec has ended. A factory
        // that returns nullptr opens nothing.
        std::unique_ptr<QWidget> dialog(e.create(m_context));
        if (!dialog)
            return nullptr;
        if (!e.spec.caption.isEmpty())
            dialog->setWindowTitle(e.spec.caption);
        dialog->setWindowModality(Qt::ApplicationModal);
        if (auto* d = qobject_cast<QDialog*>(dialog.get()))
            d->exec();
        return nullptr;
    }
    // m_area is a QPointer, so it is null once the MDI area has been destroyed.
    if (!m_area)
        throw WindowRegistryError(
            QStringLiteral("Program se ukončuje, okno už nelze otevřít.").toStdString());
    const Factory& create = e.create;
    // The factory is called only when no matching child is open.
    QWidget* window = widgets::ShowMdiChild(*m_area, e.isOfClass, e.spec.caption, e.spec.restore,
                                            [&] { return create(m_context); });
    // The MDI sub-window frame, the parent, is maximised, not the widget inside it.
    if (e.spec.maximised && window && window->parentWidget())
        window->parentWidget()->showMaximized();
    return window;
}

void WindowRegistry::RunWork(const QString& command) {
    const Entry& e = entry(command);
    if (!e.work)
        throw WindowRegistryError(
            QStringLiteral("%1 v této verzi programu zatím není k dispozici.")
                .arg(UserName(command))
                .toStdString());
    e.work(m_context);
}

QWidget* WindowRegistry::FindOpen(const QString& command) const {
    const auto it = m_entries.constFind(command);
    if (it == m_entries.constEnd() || !it->isOfClass || !m_area)
        return nullptr;
    // Returns nullptr for work-only or declared-only commands, since they have no class test, and
    // after the area is gone.
    return widgets::FindMdiChild(*m_area, it->isOfClass, it->spec.caption);
}

} // namespace app
