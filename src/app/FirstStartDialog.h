#pragma once

#include "app/FirstStart.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace app {

// Asks for the first local user of a new database: login and password, the
// password twice. OK is taken only with a login and two equal, non-empty
// passwords; otherwise the dialog says what is missing and stays.
class FirstStartDialog : public QDialog {
    Q_OBJECT
public:
    FirstStartDialog(const QString& databaseFile, QWidget* parent = nullptr);

    FirstUser User() const;

    QLineEdit* Login() const { return m_login; }
    QLineEdit* Password() const { return m_password; }
    QLineEdit* PasswordAgain() const { return m_again; }
    QLabel* Problem() const { return m_problem; }

    void accept() override;

private:
    QLineEdit* m_login;
    QLineEdit* m_password;
    QLineEdit* m_again;
    QLabel* m_problem;
};

// The first start: the dialog, then the database made. False when the user
// cancelled or the database could not be made (the error was shown).
bool RunFirstStart(const QString& databaseFile, const QString& iniPath);

} // namespace app
