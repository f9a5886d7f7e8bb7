#pragma once

// Which tool bar buttons of a window show no picture of their own: no picture
// at all, or the neutral one the program's picture list gives for a name it
// does not know.

#include "widgets/ImageList.h"

#include <QAction>
#include <QImage>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

namespace testsupport {

inline QStringList ButtonsWithoutPicture(const QWidget& window) {
    const auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    const QImage neutral = image(widgets::CommandIcon(QStringLiteral("no picture of this name")));
    QStringList missing;
    for (const QToolBar* bar : window.findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || !qobject_cast<QToolButton*>(bar->widgetForAction(action)))
                continue;
            const QString name = bar->objectName() + QLatin1Char('/') +
                                 (action->objectName().isEmpty() ? action->text()
                                                                 : action->objectName());
            if (action->icon().isNull() || image(action->icon()) == neutral)
                missing << name;
        }
    }
    return missing;
}

// Every tool button of the window, to tell that the walk saw something.
inline int ToolButtonCount(const QWidget& window) {
    int count = 0;
    for (const QToolBar* bar : window.findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (!action->isSeparator() && qobject_cast<QToolButton*>(bar->widgetForAction(action)))
                ++count;
    return count;
}

} // namespace testsupport
