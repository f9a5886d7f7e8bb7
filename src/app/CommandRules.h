#pragma once

#include "accounts/Session.h"

namespace app {

using accounts::SessionState;

// Which main commands may run, by the session.
struct CommandRules {
    bool logged = false;
    SessionState state = SessionState::Normal;
    bool dialUpAvailable = false;
    bool dialUpEntries = false;

    // Updates, the catalogue, orders, overviews, favourites.
    bool ActionUpdate() const { return logged && state == SessionState::Normal; }
    // The user update, the communication window and the accounts window.
    bool ActionUpdateFirst() const { return logged || state != SessionState::Normal; }
    bool LogoutUpdate() const { return logged || state == SessionState::FirstRunFinished; }
    bool ActionRASUpdate() const {
        return ActionUpdateFirst() && dialUpAvailable && dialUpEntries;
    }
};

} // namespace app
