#include "widgets/MdiChild.h"

#include <QMdiSubWindow>

namespace widgets {

namespace {

QMdiSubWindow* findSubWindow(QMdiArea& area, const std::function<bool(const QWidget*)>& isOfClass,
                             const QString& caption) {
    for (QMdiSubWindow* subWindow : area.subWindowList(QMdiArea::CreationOrder)) {
        const QWidget* widget = subWindow->widget();
        if (!widget || !isOfClass(widget))
            continue;
        if (caption.isEmpty() || widget->windowTitle() == caption)
            return subWindow;
    }
    return nullptr;
}

QMdiSubWindow* createSubWindow(QMdiArea& area, const QString& caption,
                               const std::function<QWidget*()>& create) {
    QWidget* widget = create();
    if (!caption.isEmpty())
        widget->setWindowTitle(caption);
    QMdiSubWindow* subWindow = area.addSubWindow(widget);
    subWindow->setAttribute(Qt::WA_DeleteOnClose);
    return subWindow;
}

} // namespace

QWidget* FindMdiChild(QMdiArea& area, const std::function<bool(const QWidget*)>& isOfClass,
                      const QString& caption) {
    QMdiSubWindow* subWindow = findSubWindow(area, isOfClass, caption);
    return subWindow ? subWindow->widget() : nullptr;
}

QWidget* ShowMdiChild(QMdiArea& area, const std::function<bool(const QWidget*)>& isOfClass,
                      const QString& caption, bool restore,
                      const std::function<QWidget*()>& create) {
    QMdiSubWindow* subWindow = findSubWindow(area, isOfClass, caption);
    if (!subWindow)
        subWindow = createSubWindow(area, caption, create);
    if (restore && subWindow->isMinimized())
        subWindow->showNormal();
    else
        subWindow->show();
    area.setActiveSubWindow(subWindow);
    subWindow->raise();
    return subWindow->widget();
}

} // namespace widgets
