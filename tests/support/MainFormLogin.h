#pragma once

// Logging in through the main window's login panel, as a user does.

#include "app/LoginPanel.h"
#include "app/Main.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>

namespace testsupport {

// Types the user and the password into the login panel and presses its
// button; whether it worked is the form's UserInfo().Logged.
inline void LogIn(app::TMainForm& form, const QString& user = QStringLiteral("jana"),
                  const QString& password = QStringLiteral("heslo")) {
    form.LoginBox()->LabeledEditUser()->setText(user);
    form.LoginBox()->LabeledEditHeslo()->setText(password);
    form.LoginBox()->ButtonLogin()->click();
}

} // namespace testsupport
