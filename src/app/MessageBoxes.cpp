/*
 * Shows the program's message boxes modally through QMessageBox, or answers at once without a box
 * once EndAll has run. show passes to showDetailed with empty details. showDetailed builds a box
 * over the active window, maps the icon and the button kind, and runs it through runBox, which
 * logs when the box starts waiting. EndAll sets m_ending and closes the modal widgets open at that
 * moment, innermost first.
 */
#include "app/MessageBoxes.h"

#include "util/ProgramValues.h"

#include <QApplication>
#include <QDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>

namespace app {

namespace {

// Says when a box has opened and waits for the user, for whoever watches the
// program from outside (QT_LOGGING_RULES="vitrant.messages.info=true"). Silent
// unless switched on.
Q_LOGGING_CATEGORY(lcMessages, "vitrant.messages", QtWarningMsg)

int runBox(QMessageBox& box) {
    // A zero-delay timer fires only after exec has entered the box's event loop, so the log line
    // means the box is shown and waiting.
    QTimer::singleShot(0, &box, [&box] {
        qCInfo(lcMessages, "message box open: %s", qUtf8Printable(box.text()));
    });
    return box.exec();
}

} // namespace

util::UserMessages::Answer MessageBoxes::show(Icon icon, const QString& text, Buttons buttons) {
    return showDetailed(icon, text, buttons, QString());
}

util::UserMessages::Answer MessageBoxes::showDetailed(Icon icon, const QString& text,
                                                      Buttons buttons, const QString& details) {
    // While ending, a question answers No and anything else answers Ok, and no box appears.
    if (m_ending)
        return IsQuestion(buttons) ? Answer::No : Answer::Ok;
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(util::ApplicationTitle());
    QString shown = text;
    // "\r\n" is replaced first so a two-character line end becomes a single break, then each lone
    // "\r" is replaced. For example, "a\r\nb\rc" becomes "a\nb\nc".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    if (!details.isEmpty())
        box.setDetailedText(details);
    switch (icon) {
    case Icon::None: break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    if (IsQuestion(buttons)) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Only YesNoDefaultNo makes No the default; every other question kind defaults to Yes.
        box.setDefaultButton(buttons == Buttons::YesNoDefaultNo ? QMessageBox::No
                                                                : QMessageBox::Yes);
        // Any result other than Yes answers No.
        return runBox(box) == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    runBox(box);
    return Answer::Ok;
}

void MessageBoxes::EndAll() {
    m_ending = true;
    // Boxes may be nested (a box shown while another waits); each ends in turn.
    for (int nested = 0; nested < 32; ++nested) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // A box with a No button ends as No, any other box as Ok. These match the answers
            // showDetailed gives while ending.
            box->done(box->standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No
                                                                         : QMessageBox::Ok);
            // Hiding it at once lets the next activeModalWidget call find the widget beneath it.
            box->hide();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
            dialog->hide();
        } else {
            modal->close();
            // A widget that refuses to close would be found again on every turn, so the loop stops
            // there.
            if (modal->isVisible())
                break;
        }
    }
}

} // namespace app
