/*
 * Fills the registry with the program's commands. Each window command gets a WindowSpec from spec
 * and a factory that constructs its window from the shared context. Each command that is not a
 * window gets a Declare for its name followed by a RegisterWork. Transfer, Users, OpenZbozi and
 * OpenObjPrehled open maximised, and ActionOffAkt opens as a modal dialog. Registering a command a
 * second time replaces the earlier entry.
 */
#include "app/WindowRegistry.h"

#include "app/FavoritesFileDialogs.h"

#include "accounts/RasData.h"
#include "accounts/ui/FOnlineServices.h"
#include "accounts/ui/FRas.h"
#include "accounts/ui/FUsers.h"
#include "catalog/ui/FZbozi.h"
#include "ordering/ui/FObjPrehled.h"
#include "ordering/ui/FObjZbozi.h"
#include "sync/ui/DOffAkt.h"
#include "sync/ui/FAkt.h"
#include "views/ui/FEvidPol.h"
#include "views/ui/FFakt.h"
#include "views/ui/FStats.h"

#include "platform/DialUp.h"
#include "util/UserMessages.h"

namespace app {

// Every window a main command opens, with the class, caption and flags it is
// opened with. A window of a later build is declared here until its class
// exists; then its line becomes a Register<Class> with its factory.
void RegisterProgramWindows(WindowRegistry& registry) {
    // The arguments are, in order, the class name, caption, maximised and modal; restore keeps its
    // default of true. Captions are read as UTF-8 so Czech text stays intact.
    auto spec = [](const char* windowClass, const char* caption = "", bool maximised = false,
                   bool modal = false) {
        WindowSpec s;
        s.windowClass = QString::fromLatin1(windowClass);
        s.caption = QString::fromUtf8(caption);
        s.maximised = maximised;
        s.modal = modal;
        return s;
    };
    // The template class serves both as the type the factory returns and as the class test that
    // finds the window when it is already open.
    registry.Register<synchro::TFAkt>(
        QStringLiteral("Transfer"), spec("TFAkt", "", true),
        [](const widgets::WindowContext& context) { return new synchro::TFAkt(context); });
    registry.Register<accounts::TFUsers>(
        QStringLiteral("Users"), spec("TFUsers", "", true),
        [](const widgets::WindowContext& context) { return new accounts::TFUsers(context); });
    // Looked up with its caption, so the order entry window (a catalogue
    // window too) is never taken for it.
    registry.Register<catalog::TFZbozi>(
        QStringLiteral("OpenZbozi"), spec("TFZbozi", "Zboží", true),
        [](const widgets::WindowContext& context) { return new catalog::TFZbozi(context); });
    // With an empty caption, any open TFObjZbozi counts as this command's window.
    registry.Register<ordering::TFObjZbozi>(
        QStringLiteral("OpenObjZbo"), spec("TFObjZbozi"),
        [](const widgets::WindowContext& context) { return new ordering::TFObjZbozi(context); });
    registry.Register<ordering::TFObjPrehled>(
        QStringLiteral("OpenObjPrehled"), spec("TFObjPrehled", "", true),
        [](const widgets::WindowContext& context) { return new ordering::TFObjPrehled(context); });
    registry.Register<views::TFFakt>(
        QStringLiteral("OpenFaktury"), spec("TFFakt"),
        [](const widgets::WindowContext& context) { return new views::TFFakt(context); });
    registry.Register<views::TFStats>(
        QStringLiteral("OpenStats"), spec("TFStats"),
        [](const widgets::WindowContext& context) { return new views::TFStats(context); });
    registry.Register<views::TFEvidPol>(
        QStringLiteral("OpenEvidPol"), spec("TFEvidPol"),
        [](const widgets::WindowContext& context) { return new views::TFEvidPol(context); });
    registry.Register<accounts::TfRAS>(
        QStringLiteral("ActionRAS"), spec("TfRAS"),
        [](const widgets::WindowContext& context) { return new accounts::TfRAS(context); });
    // The modal flag makes Open run this window with exec and delete it when it ends, rather than
    // opening it as an MDI child.
    registry.Register<synchro::TDOffAkt>(
        QStringLiteral("ActionOffAkt"), spec("TDOffAkt", "", false, true),
        [](const widgets::WindowContext& context) { return new synchro::TDOffAkt(context); });
    // Reads the account's online address first: without one it tells the user
    // and opens nothing.
    registry.Register<accounts::TFOnlineServices>(
        QStringLiteral("ActionRunOnlineServices"), spec("TFOnlineServices"),
        [](const widgets::WindowContext& context) {
            // Create may return nullptr, in which case Open returns nullptr and nothing opens.
            return accounts::TFOnlineServices::Create(context);
        });
    // Work of features that is not a window.
    registry.Declare(QStringLiteral("ActionHangUpModem"), spec("HangUp"));
    // This must come after its Declare. RegisterWork keeps the declared spec, whereas a Declare
    // made afterwards would replace the entry and drop the work.
    registry.RegisterWork(QStringLiteral("ActionHangUpModem"),
                          [](const widgets::WindowContext& context) {
                              // Without a dial-up object in the context, the command does nothing.
                              if (context.dialUp)
                                  accounts::HangUpAll(*context.dialUp, util::userMessages(),
                                                      accounts::HangUpQuestion);
                          });
    registry.Declare(QStringLiteral("ActionExpFavorites"), spec("ExportFavorites"));
    registry.RegisterWork(QStringLiteral("ActionExpFavorites"),
                          [](const widgets::WindowContext& context) {
                              // Export and import both use the session's database and user
                              // together with the standard file dialogs.
                              ExportFavorites(*context.database, *context.user,
                                              StandardFavoritesDialogs());
                          });
    registry.Declare(QStringLiteral("ActionImpFavorites"), spec("ImportFavorites"));
    registry.RegisterWork(QStringLiteral("ActionImpFavorites"),
                          [](const widgets::WindowContext& context) {
                              ImportFavorites(*context.database, *context.user,
                                              StandardFavoritesDialogs());
                          });
}

} // namespace app
