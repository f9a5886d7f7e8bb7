// Put before Qt's own headers on the include path of every core library: each
// Qt Widgets header includes this one first, so a window class included by
// code that must run without a window stops the build here.
#error "Core code must not include Qt Widgets headers; move the window into a ui target."
