#pragma once

#include <QMdiArea>
#include <QString>
#include <QWidget>
#include <concepts>
#include <functional>

namespace widgets {

// Opens a child window of the MDI area so that at most one window of a class
// (and, with a caption, of that caption) exists: the first sub-window, in the
// area's creation order, whose widget is of the class or derived from it and,
// when a caption is given (not empty), whose window title equals it exactly,
// is reused; otherwise `create` makes the widget, it becomes a sub-window that
// deletes itself when closed and gets the caption when one is given. With
// `restore` a minimised window is restored to normal. The window is shown and
// activated. Returns the widget. A `create` that finds nothing to show (and has
// told the user why) returns nullptr: no window opens and nullptr is returned.
// The first open child window (in creation order) that is of the class and, when
// a caption is given, has exactly that caption; nullptr when there is none.
QWidget* FindMdiChild(QMdiArea& area, const std::function<bool(const QWidget*)>& isOfClass,
                      const QString& caption);

QWidget* ShowMdiChild(QMdiArea& area, const std::function<bool(const QWidget*)>& isOfClass,
                      const QString& caption, bool restore,
                      const std::function<QWidget*()>& create);

// The typed form: T is matched with dynamic_cast, so a derived class counts as T
// even when it does not declare Q_OBJECT itself.
template <class T, class Factory>
    requires std::derived_from<T, QWidget> && std::invocable<Factory>
T* ShowMdiChild(QMdiArea& area, const QString& caption, bool restore, Factory&& factory) {
    QWidget* widget = ShowMdiChild(
        area, [](const QWidget* w) { return dynamic_cast<const T*>(w) != nullptr; }, caption,
        restore, [&]() -> QWidget* { return factory(); });
    return dynamic_cast<T*>(widget);
}

// For window classes that are made without arguments.
template <class T>
    requires std::derived_from<T, QWidget> && std::default_initializable<T>
T* ShowMdiChild(QMdiArea& area, const QString& caption = QString(), bool restore = true) {
    return ShowMdiChild<T>(area, caption, restore, [] { return new T; });
}

// Calls `activated` whenever `window` becomes the active window: on its own
// activation and, as a child window of the frame, when its sub-window is about
// to be activated (which a child window does not hear of by itself). Once per
// activation: the two ways of hearing of one (and a window shown while its
// frame gets activated) call it once, until the window has been inactive.
void CallOnActivation(QWidget& window, std::function<void()> activated);

} // namespace widgets
