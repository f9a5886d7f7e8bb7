#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace widgets {

// The program's pictures. All of them are drawn by the program itself the
// first time they are asked for and kept for the rest of the run; call them
// from the user-interface thread only.

// Indices of the main window's small image list that windows refer to.
enum SmallImageIndex {
    ImgAction = 0,    // a request or action (communication queue, commands)
    ImgOrder = 1,     // an order
    ImgCalendar = 50, // a date (information panel)
    ImgPoints = 56,   // bonus points (information panel)
};

// A 16-pixel picture of the small image list. Indices without a picture of
// their own give a neutral one, never a null icon.
QIcon SmallImage(int index);

// The 24-pixel picture of a tool bar command, by the command's name
// (case-insensitive): actExit, Transfer, ActionRAS, ActionAktAll, CloseChild
// (close the active child window), OpenObjZbo, OpenObjPrehled, OpenZbozi,
// OpenFaktury, OpenStats, OpenEvidPol, ActionRunOnlineServices, and the
// navigation commands First, Prior, Next, Last, Insert, Delete, Edit, Post,
// Cancel, Refresh, Commit, Rollback; the pictures of the child windows'
// commands Filter, FilterDefinition, QuickFilter, Search, Favorites,
// AddFavorite, RemoveFavorite, Detail, Photo, Discount, OwnPrices, Print,
// Clipboard, Columns, CancelOrder, SendOrder, CompleteOrder, Import, Export,
// ZoomIn, ZoomOut, FitWidth, FitPage, UserList, Dial, HangUp; "Application" is the program's own
// picture (a tooth). Unknown names give a neutral picture.
QIcon CommandIcon(const QString& commandName);

// The background tile "LOGO" of the main window (200 x 120).
QPixmap LogoBitmap();

// The product picture of the splash window (470 x 265).
QPixmap SplashPicture();

} // namespace widgets
