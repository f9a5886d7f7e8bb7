#pragma once

#include <QLineEdit>

namespace widgets {

// The character a password field shows for each typed one.
inline constexpr QChar PasswordMaskCharacter = QLatin1Char('*');

// Makes an edit line a password field: what is typed is shown as "*", the way
// the program's users know it, whatever the desktop style would draw.
inline void MakePasswordField(QLineEdit& edit) {
    edit.setEchoMode(QLineEdit::Password);
    edit.setStyleSheet(QStringLiteral("lineedit-password-character: %1;")
                           .arg(int(PasswordMaskCharacter.unicode())));
}

} // namespace widgets
