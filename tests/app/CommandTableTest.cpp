/*
 * Checks the command table for consistency. Names must be unique and FindCommand must return the
 * very same entry for each. A queue member must be present exactly for Queue effects. Menu and
 * toolbar items must name existing commands or menus. Commands that the rest of the program
 * depends on must keep their fixed enabling and effect.
 */
#include "app/CommandTable.h"
#include "app/MainActions.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace app;

namespace {

TEST(CommandTableTest, EveryCommandIsDeclaredOnceWithWhatItsEffectNeeds) {
    QSet<QString> names;
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_FALSE(names.contains(c.name)) << "declared twice";
        names.insert(c.name);
        EXPECT_EQ(FindCommand(c.name), &c);
        // A Queue-effect command needs a queue member to call; every other effect must leave it
        // null.
        EXPECT_EQ(c.effect == Effect::Queue, c.queue != nullptr);
    }
    EXPECT_EQ(FindCommand(QStringLiteral("NoSuchCommand")), nullptr);
}

TEST(CommandTableTest, MenusAndToolBarsNameDeclaredCommandsAndSubmenus) {
    QSet<QString> groups;
    for (const CommandGroup& g : Menus())
        groups.insert(g.objectName);
    // Toolbars are checked along with menus, but only menus can be submenu targets, because groups
    // holds menu names only.
    std::vector<CommandGroup> all = Menus();
    all.insert(all.end(), ToolBars().begin(), ToolBars().end());
    for (const CommandGroup& g : all)
        for (const QString& item : g.items) {
            SCOPED_TRACE((g.objectName + QLatin1Char(' ') + item).toStdString());
            // "-" marks a separator, and a leading '>' names a submenu by its menu's objectName.
            if (item == QLatin1String("-"))
                continue;
            if (item.startsWith(QLatin1Char('>')))
                EXPECT_TRUE(groups.contains(item.mid(1)));
            else
                EXPECT_NE(FindCommand(item), nullptr);
        }
}

// The few commands whose enabling and effect the rest of the program relies on.
TEST(CommandTableTest, RulesOfTheCommandsOthersRelyOn) {
    struct Case {
        const char* name;
        Enabling enabling;
        Effect effect;
    };
    const Case cases[] = {
        {"Transfer", Enabling::FirstRunToo, Effect::Window},
        {"Users", Enabling::FirstRunToo, Effect::Window},
        {"ActionAUI", Enabling::FirstRunToo, Effect::Queue},
        {"OpenZbozi", Enabling::SessionNormal, Effect::Window},
        {"OpenObjZbo", Enabling::SessionNormal, Effect::Shell}, // asks first
        {"ActionOffAkt", Enabling::SessionNormal, Effect::Window},
        {"ActionRAS", Enabling::DialUp, Effect::Window},
        {"ActionHangUpModem", Enabling::DialUp, Effect::Feature},
        {"Logout", Enabling::LoggedOrFinished, Effect::Shell},
        {"HelpContents", Enabling::Never, Effect::Shell},
        {"WindowClose", Enabling::ActiveChild, Effect::Shell},
        {"DataSetPost", Enabling::Navigation, Effect::Shell},
    };
    for (const Case& c : cases) {
        const Command* command = FindCommand(QString::fromLatin1(c.name));
        ASSERT_NE(command, nullptr) << c.name;
        EXPECT_EQ(command->enabling, c.enabling) << c.name;
        EXPECT_EQ(command->effect, c.effect) << c.name;
    }
    // This compares member pointers, so it checks which MainActions member is bound, not just that
    // one is.
    EXPECT_EQ(FindCommand(QStringLiteral("ActionAktAll"))->queue, &MainActions::ActionAktAll);
    EXPECT_EQ(FindCommand(QStringLiteral("WindowClose"))->iconText,
              QStringLiteral("&Zavřít aktivní okno"));
}

} // namespace
