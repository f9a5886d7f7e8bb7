/*
 * Polls every 20 ms for an active, visible modal window and ends it, so a scripted run never
 * blocks on one. Around() arms a visit for the window its open() call is to show. The first modal
 * seen while armed goes to the visit; any other is saved through ScreenShots under a name, then
 * answered.
 */
#include "ModalCatcher.h"

#include "ScreenShots.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <cstdio>

ModalCatcher::ModalCatcher(ScreenShots& shots) : m_shots(shots) {
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
    m_timer.start();
}

bool ModalCatcher::Around(const std::function<void()>& open, const Visit& visit) {
    m_visit = visit;
    m_visited = false;
    // When open() runs a modal event loop, the timer fires inside it and look() ends the window,
    // after which open() returns.
    open();
    const bool shown = m_visited;
    m_visit = nullptr;
    return shown;
}

void ModalCatcher::look() {
    QWidget* modal = QApplication::activeModalWidget();
    // m_busy keeps look() from running again while a visit or a save is still in progress in a
    // nested event loop.
    if (m_busy || !modal || !modal->isVisible())
        return;
    m_busy = true;
    if (m_visit && !m_visited) {
        m_visited = true;
        m_visit(*modal);
    } else {
        // A message or a question nobody expected: saved, and answered No.
        QString name = modal->objectName().isEmpty()
                           ? QString::fromLatin1(modal->metaObject()->className())
                           : modal->objectName();
        // Every message box is saved under the name "message".
        if (qobject_cast<QMessageBox*>(modal))
            name = QStringLiteral("message");
        m_shots.Save(*modal, name);
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            std::printf("    \"%s\"\n", qPrintable(box->text().replace(QLatin1Char('\n'), QLatin1Char(' '))));
    }
    end(*modal);
    m_busy = false;
}

void ModalCatcher::end(QWidget& modal) {
    // Message boxes are answered No when they offer it, else Ok; other dialogs are rejected, and
    // plain widgets are closed.
    if (auto* box = qobject_cast<QMessageBox*>(&modal))
        box->done(box->standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No
                                                                     : QMessageBox::Ok);
    else if (auto* dialog = qobject_cast<QDialog*>(&modal))
        dialog->reject();
    else
        modal.close();
}
