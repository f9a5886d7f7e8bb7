/*
 * Finds, creates, shows and activates MDI child windows, and reports when one becomes active.
 * ShowMdiChild looks for a matching sub-window first and calls the factory only when none matches.
 * ActivationWatch is an event filter that hears a window's own activation and, once the window
 * sits in a QMdiSubWindow, that frame's signals. Its m_active flag turns these two sources into
 * one call per activation.
 */
#include "widgets/MdiChild.h"

#include <QEvent>
#include <QMdiSubWindow>

namespace widgets {

namespace {

QMdiSubWindow* findSubWindow(QMdiArea& area, const std::function<bool(const QWidget*)>& isOfClass,
                             const QString& caption) {
    // Creation order makes the oldest matching window win when several match.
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
    if (!widget)
        return nullptr;
    if (!caption.isEmpty())
        widget->setWindowTitle(caption);
    QMdiSubWindow* subWindow = area.addSubWindow(widget);
    // The sub-window and its widget are deleted on close, so the next ShowMdiChild call creates a
    // new one.
    subWindow->setAttribute(Qt::WA_DeleteOnClose);
    return subWindow;
}

// Watches a window for its activation; lives as the window's child.
class ActivationWatch : public QObject {
public:
    ActivationWatch(QWidget& window, std::function<void()> activated)
        : QObject(&window), m_window(window), m_activated(std::move(activated)) {
        // The watch is a child of the window, so it is deleted with it; hooking now covers a
        // window already placed in a sub-window.
        window.installEventFilter(this);
        hookSubWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window) {
            if (event->type() == QEvent::WindowActivate)
                activate();
            else if (event->type() == QEvent::WindowDeactivate)
                m_active = false;
            else if (event->type() == QEvent::ParentChange)
                hookSubWindow();
        }
        // Events pass on unchanged; the filter only listens.
        return false;
    }

private:
    void activate() {
        // Activation can arrive both by the event and by aboutToActivate; the flag, cleared on
        // deactivation, keeps it to one call.
        if (m_active)
            return;
        m_active = true;
        m_activated();
    }

    void hookSubWindow() {
        auto* sub = qobject_cast<QMdiSubWindow*>(m_window.parentWidget());
        // A window made before addSubWindow has no sub-window parent yet, so ParentChange retries;
        // m_hooked stops duplicate connections.
        if (!sub || m_hooked)
            return;
        connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] { activate(); });
        // Another child window activated: this one is inactive, though its
        // frame (and so the window itself) may stay the active window.
        connect(sub, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates, Qt::WindowStates now) {
                    if (!(now & Qt::WindowActive))
                        m_active = false;
                });
        m_hooked = true;
    }

    QWidget& m_window;
    std::function<void()> m_activated;
    bool m_hooked = false;
    bool m_active = false;
};

} // namespace

void CallOnActivation(QWidget& window, std::function<void()> activated) {
    new ActivationWatch(window, std::move(activated));
}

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
    if (!subWindow)
        return nullptr;
    // Only a minimised window is restored; a maximised one keeps its state.
    if (restore && subWindow->isMinimized())
        subWindow->showNormal();
    else
        subWindow->show();
    area.setActiveSubWindow(subWindow);
    subWindow->raise();
    return subWindow->widget();
}

} // namespace widgets
