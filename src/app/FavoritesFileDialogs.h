#pragma once

#include "app/FavoritesCommands.h"

namespace app {

// The program's file dialogs for favourites files, over the active window.
FavoritesDialogs StandardFavoritesDialogs();

} // namespace app
