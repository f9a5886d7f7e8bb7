/*
 * Checks which update commands CommandRules enables for combinations of the login flag and the
 * session state, starting with both trailing flags true. ActionRASUpdate must match
 * ActionUpdateFirst while both dial-up flags are set.
 */
#include "app/CommandRules.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

struct RulesCase {
    bool logged;
    SessionState state;
    bool update, first, logout;
};

TEST(CommandRulesTest, EnablingBySession) {
    const RulesCase cases[] = {
        {false, SessionState::Normal, false, false, false},
        {true, SessionState::Normal, true, true, true},
        {false, SessionState::FirstRun, false, true, false},
        {true, SessionState::AccountNotUpdated, false, true, true},
        {false, SessionState::FirstRunFinished, false, true, true},
    };
    for (const RulesCase& c : cases) {
        CommandRules rules{c.logged, c.state, true, true};
        SCOPED_TRACE(testing::Message() << "logged " << c.logged << " state " << int(c.state));
        EXPECT_EQ(rules.ActionUpdate(), c.update);
        EXPECT_EQ(rules.ActionUpdateFirst(), c.first);
        EXPECT_EQ(rules.LogoutUpdate(), c.logout);
        EXPECT_EQ(rules.ActionRASUpdate(), c.first);
        // Clearing either dial-up flag on its own disables ActionRASUpdate, whatever the session.
        rules.dialUpEntries = false;
        EXPECT_FALSE(rules.ActionRASUpdate());
        rules.dialUpEntries = true;
        rules.dialUpAvailable = false;
        EXPECT_FALSE(rules.ActionRASUpdate());
    }
}

} // namespace
