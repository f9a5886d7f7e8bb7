#pragma once

// A window's paint as the program's event loop does it, for the benchmarks
// that time a step up to the window showing its new state.

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdlib>

namespace bench {

// Counts the paint events that reach a widget or any widget inside it.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget& widget) : m_widget(widget) { qApp->installEventFilter(this); }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(receiver);
            if (widget && (widget == &m_widget || m_widget.isAncestorOf(widget)))
                ++m_count;
        }
        return false;
    }

private:
    QWidget& m_widget;
    int m_count = 0;
};

// The widget painted once with its new state, as the program's event loop
// paints it: the pending events (layout, the update request) are handled;
// should they not have painted it, it is repainted at once. (Not grabbed
// after that: a grab paints it a second time, which the program never does.)
inline void PaintOnce(QWidget& widget) {
    PaintCount painted(widget);
    QCoreApplication::processEvents();
    if (painted.count() == 0)
        widget.repaint();
    if (painted.count() == 0)
        std::abort();
}

} // namespace bench
