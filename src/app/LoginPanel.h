#pragma once

#include <QGroupBox>

class QLineEdit;
class QPushButton;
class QToolButton;
class QAction;

namespace app {

// The login panel of the main window: name, the user-list button, password
// and "OK". It only collects the texts; the main window does the login.
class LoginPanel : public QGroupBox {
    Q_OBJECT
public:
    LoginPanel(QAction* userSelect, QWidget* parent);

    QLineEdit* LabeledEditUser() const { return m_user; }
    QLineEdit* LabeledEditHeslo() const { return m_password; }
    QPushButton* ButtonLogin() const { return m_ok; }

    // Password field focused with its whole text selected.
    void FocusPassword();

signals:
    // "OK" pressed, or Enter in the password field.
    void loginRequested();

private:
    QLineEdit* m_user;
    QLineEdit* m_password;
    QToolButton* m_userSelect;
    QPushButton* m_ok;
};

} // namespace app
