/*
 * Declares every main command once, in a static table, and arranges their names into the menu
 * bar's menus, its submenus and the two tool bar bands. cmd fills a Command from UTF-8 literals,
 * and queueCmd adds the MainActions member that queues the update requests. withIconText and
 * withPicture each change one field of a copy, so they can be nested. Commands() builds the table
 * on its first call and keeps it for the program's life, which lets FindCommand hand out pointers
 * into it. Menus() and ToolBars() refer to commands only by name, and a leading ">" names a
 * submenu.
 */
#include "app/CommandTable.h"

#include "app/MainActions.h"

namespace app {

namespace {

// Every text goes through fromUtf8 because the captions and hints are Czech literals with
// diacritics. An omitted hint or long hint is stored as an empty string, which the fallbacks in
// Command rely on.
Command cmd(const char* name, const char* caption, Enabling enabling, Effect effect = Effect::Shell,
            const char* hint = "", const char* longHint = "") {
    Command c;
    c.name = QString::fromUtf8(name);
    c.caption = QString::fromUtf8(caption);
    c.hint = QString::fromUtf8(hint);
    c.longHint = QString::fromUtf8(longHint);
    c.enabling = enabling;
    c.effect = effect;
    return c;
}

// Only Effect::Queue commands carry a member pointer; for example ActionA queues through
// MainActions::ActionA. Every command built by cmd alone keeps queue as nullptr.
Command queueCmd(const char* name, const char* caption, Enabling enabling,
                 void (MainActions::*queue)(), const char* hint = "", const char* longHint = "") {
    Command c = cmd(name, caption, enabling, Effect::Queue, hint, longHint);
    c.queue = queue;
    return c;
}

// Takes the command by value and returns the changed copy, so the helpers can wrap one another, as
// WindowClose does with both.
Command withIconText(Command c, const char* iconText) {
    c.iconText = QString::fromUtf8(iconText);
    return c;
}

Command withPicture(Command c, const char* picture) {
    c.picture = QString::fromUtf8(picture);
    return c;
}

// The order of this list is the order Commands() reports. The grouping comments only mirror the
// menus, whose real layout comes from Menus(). Enabling is chosen per command: ActionAUI is
// FirstRunToo, so the user update is offered in a first run as well, while the other single
// updates are SessionNormal.
std::vector<Command> makeCommands() {
    using E = Enabling;
    using F = Effect;
    // withPicture is needed only where the picture differs from the command's name, for example
    // DataSetFirst uses "First". The DataSet and Transaction commands and ActionUserSel are listed
    // in neither Menus() nor ToolBars().
    return {
        // Program
        cmd("Transfer", "Komunikace", E::FirstRunToo, F::Window, "",
            "Přenos dat mezi klientem a servrem z fronty událostí"),
        cmd("Users", "Uživatelské účty", E::FirstRunToo, F::Window),
        cmd("ActionRAS", "Telefonické připojení", E::DialUp, F::Window),
        cmd("ActionHangUpModem", "Odpojení všech vytáčených připojení", E::DialUp, F::Feature),
        cmd("ActionOffAkt", "Offline aktualizace", E::SessionNormal, F::Window),
        queueCmd("ActionAktPrg", "Aktualizace verze programu", E::SessionNormal,
                 &MainActions::ActionAktPrg),
        cmd("ActionExpFavorites", "Export oblíbených položek", E::SessionNormal, F::Feature),
        cmd("ActionImpFavorites", "Import oblíbených položek", E::SessionNormal, F::Feature),
        cmd("Logout", "Odhlášení", E::LoggedOrFinished),
        cmd("actExit", "E&xit", E::Always),
        // Orders
        cmd("OpenObjZbo", "Nová objednávka", E::SessionNormal),
        cmd("OpenObjPrehled", "Přehled objednávek", E::SessionNormal, F::Window),
        cmd("ActionSendAllObj", "Odeslání všech objednávek", E::SessionNormal, F::Shell,
            "Odeslání všech objednávek od všech uživatelů"),
        // Lists
        cmd("OpenZbozi", "Sortiment", E::SessionNormal, F::Window, "Přehled sortimentu",
            "Otevření seznamu zboží"),
        cmd("OpenStats", "Statistiky prodejů", E::SessionNormal, F::Window),
        cmd("OpenFaktury", "Faktury", E::SessionNormal, F::Window),
        cmd("OpenEvidPol", "Objednané položky", E::SessionNormal, F::Window),
        cmd("ActionRunOnlineServices", "Online služby", E::SessionNormal, F::Window),
        // Updates
        queueCmd("ActionA", "Základní", E::SessionNormal, &MainActions::ActionA,
                 "Základní aktualizace",
                 "Zákl. akt. (sortiment+číselníky)+Rabaty+Evid. položky+Faktury"),
        queueCmd("ActionCenikAkt", "Nákupní ceny", E::SessionNormal, &MainActions::ActionCenikAkt,
                 "Aktualizace sortimentu + Vaše nákupní ceny"),
        queueCmd("ActionAktStats", "Statistiky", E::SessionNormal, &MainActions::ActionAktStats,
                 "Aktualizace statistik"),
        withIconText(queueCmd("ActionAktAll", "Vše", E::SessionNormal, &MainActions::ActionAktAll,
                              "Aktualizovat vše"),
                     "Aktualizovat vše"),
        queueCmd("ActionAUI", "Uživatel", E::FirstRunToo, &MainActions::ActionAUI,
                 "Aktualizace uživatele"),
        queueCmd("ActionBase", "Sortiment", E::SessionNormal, &MainActions::ActionBase,
                 "Základní aktualizace (sortiment+číselníky)"),
        queueCmd("ActionFaktury", "Faktury", E::SessionNormal, &MainActions::ActionFaktury,
                 "Aktualizace faktur"),
        queueCmd("ActionRabaty", "Rabaty", E::SessionNormal, &MainActions::ActionRabaty,
                 "Aktualizace aktuálních rabatů"),
        queueCmd("ActionEvidPol", "Objednané položky", E::SessionNormal,
                 &MainActions::ActionEvidPol, "Aktualizace objednaných položek"),
        // Login panel
        withPicture(cmd("ActionUserSel", "", E::Always, F::Shell, "Výběr uživatele"), "UserList"),
        // Window menu
        cmd("WindowCascade", "&Kaskáda", E::AnyChild),
        cmd("WindowTileHorizontal", "Dlaždice &horizontálně", E::AnyChild),
        cmd("WindowTileVertical", "&Dlaždice vertikálně", E::AnyChild),
        withPicture(withIconText(cmd("WindowClose", "&Zavřít", E::ActiveChild),
                                 "&Zavřít aktivní okno"),
                    "CloseChild"),
        // Help
        cmd("HelpContents", "&Obsah", E::Never),
        cmd("HelpAbout", "O &aplikaci...", E::Always, F::Shell, "Show program information"),
        // Navigation and transaction commands for the child windows' tool bars:
        // they act on the focused grid's dataset.
        withPicture(cmd("DataSetFirst", "První", E::Navigation, F::Shell, "První záznam"), "First"),
        withPicture(cmd("DataSetPrior", "Předchozí", E::Navigation, F::Shell, "Předchozí záznam"),
                    "Prior"),
        withPicture(cmd("DataSetNext", "Další", E::Navigation, F::Shell, "Další záznam"), "Next"),
        withPicture(cmd("DataSetLast", "Poslední", E::Navigation, F::Shell, "Poslední záznam"),
                    "Last"),
        withPicture(cmd("DataSetInsert", "Vložit", E::Navigation, F::Shell,
                        "Vložení nového záznamu"),
                    "Insert"),
        withPicture(cmd("DataSetDelete", "Smazat", E::Navigation, F::Shell, "Smazání záznamu"),
                    "Delete"),
        withPicture(cmd("DataSetEdit", "Editace", E::Navigation, F::Shell, "Editace záznamu"),
                    "Edit"),
        withPicture(cmd("DataSetPost", "Ulož", E::Navigation, F::Shell, "Potvrzení změny"), "Post"),
        withPicture(cmd("DataSetCancel", "Zpět", E::Navigation, F::Shell, "Zpět změny"), "Cancel"),
        withPicture(cmd("DataSetRefresh", "Znovunačtení", E::Navigation, F::Shell, "Znovunačtení"),
                    "Refresh"),
        withPicture(cmd("TransactionCommit", "Uložit vše", E::Navigation, F::Shell,
                        "Uložení všech změn"),
                    "Commit"),
        withPicture(cmd("TransactionRollback", "Zpět vše", E::Navigation, F::Shell,
                        "Zpět všechny změny"),
                    "Rollback"),
    };
}

// Fills CommandGroup in field order: object name, title, items. The item list is a by-value
// parameter and is moved into place.
CommandGroup group(const char* objectName, const char* title, QStringList items) {
    return {QString::fromUtf8(objectName), QString::fromUtf8(title), std::move(items)};
}

} // namespace

// The function-local static is built once, on the first call, and its initialisation is
// thread-safe by the language. The vector is const, so references and pointers into it stay valid.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = makeCommands();
    return commands;
}

// A linear search by exact, case-sensitive name. With a duplicate name the first declared command
// wins. The pointer stays valid for the program's life because it points into the static table.
const Command* FindCommand(const QString& name) {
    for (const Command& c : Commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

// The first six groups are the menu bar, in order. MenuServis and MenuJednotlive follow as
// submenus, reached from ">MenuServis" in Program and ">MenuJednotlive" in Aktualizace. "-" marks
// a separator.
const std::vector<CommandGroup>& Menus() {
    static const std::vector<CommandGroup> menus = {
        group("MenuProgram", "&Program",
              {"Transfer", "Users", "-", "ActionRAS", "ActionHangUpModem", "-", ">MenuServis", "-",
               "Logout", "actExit"}),
        group("MenuObjednavka", "O&bjednávka",
              {"OpenObjZbo", "OpenObjPrehled", "-", "ActionSendAllObj"}),
        group("MenuPrehledy", "&Přehledy",
              {"OpenZbozi", "OpenStats", "OpenFaktury", "OpenEvidPol", "-",
               "ActionRunOnlineServices"}),
        group("MenuAktualizace", "&Aktualizace",
              {"ActionA", "ActionCenikAkt", "ActionAktStats", "-", "ActionAktAll", "-",
               ">MenuJednotlive"}),
        group("MenuOkno", "&Okno",
              {"WindowCascade", "WindowTileHorizontal", "WindowTileVertical", "WindowClose"}),
        group("MenuHelp", "&Help", {"HelpContents", "-", "HelpAbout"}),
        // submenus
        group("MenuServis", "Servis",
              {"ActionOffAkt", "-", "ActionAktPrg", "-", "ActionExpFavorites",
               "ActionImpFavorites"}),
        group("MenuJednotlive", "Jednotlivě",
              {"ActionAUI", "ActionBase", "ActionFaktury", "ActionRabaty", "ActionEvidPol"}),
    };
    return menus;
}

// Two bands. Every item on them, besides the separators, also appears in one of the menus above.
const std::vector<CommandGroup>& ToolBars() {
    static const std::vector<CommandGroup> bands = {
        group("ToolBar1", "Program",
              {"actExit", "-", "Transfer", "ActionRAS", "-", "ActionAktAll", "-", "WindowClose"}),
        group("ToolBar2", "Přehledy",
              {"OpenObjZbo", "OpenObjPrehled", "-", "OpenZbozi", "OpenFaktury", "OpenStats",
               "OpenEvidPol", "-", "ActionRunOnlineServices"}),
    };
    return bands;
}

} // namespace app
