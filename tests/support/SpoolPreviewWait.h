#pragma once

#include "reports/ui/SpoolPreview.h"

#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace testsupport {

// A report is made on its own thread and its preview opens with the first
// page: runs the event loop until a preview in the area holds its last page
// (or a generous guard time has passed) and returns it, or null.
inline reports::SpoolPreview* WaitForFinishedPreview(QMdiArea& area) {
    reports::SpoolPreview* preview = nullptr;
    for (int i = 0; i < 12000 && !(preview && preview->spool().finished()); ++i) {
        QEventLoop wait;
        QTimer::singleShot(5, &wait, &QEventLoop::quit);
        wait.exec();
        for (QMdiSubWindow* sub : area.subWindowList())
            if (auto* p = qobject_cast<reports::SpoolPreview*>(sub->widget()))
                preview = p;
    }
    return preview;
}

} // namespace testsupport
