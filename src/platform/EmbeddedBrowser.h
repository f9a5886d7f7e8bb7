#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// What decides whether the embedded browser (Chromium, through Qt WebEngine)
// can start in this process. Chromium shows pages in a sandbox, which it will
// not set up for root: started as root without being told to do without the
// sandbox, it ends the whole program.
struct BrowserStartConditions {
    bool root = false;
    bool sandboxDisabled = false; // QTWEBENGINE_DISABLE_SANDBOX is set
    QString chromiumFlags;        // QTWEBENGINE_CHROMIUM_FLAGS
    QStringList arguments;        // the program's; the browser reads those after --webEngineArgs
};

// This process's conditions.
BrowserStartConditions CurrentBrowserStartConditions(const QStringList& arguments);

// True when starting the browser would end the program instead.
bool BrowserWouldEndTheProgram(const BrowserStartConditions& conditions);

} // namespace platform
