/*
 * Builds the login group box on a grid: the name field with the user-list button beside it, the
 * masked password field and a default OK button. Pressing OK or Enter in the password field emits
 * loginRequested, and the owner reads the texts back through the accessors.
 */
#include "app/LoginPanel.h"

#include "widgets/PasswordField.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace app {

LoginPanel::LoginPanel(QAction* userSelect, QWidget* parent)
    : QGroupBox(QStringLiteral(" Přihlášení "), parent), m_user(new QLineEdit(this)),
      m_password(new QLineEdit(this)), m_userSelect(new QToolButton(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("PanelLogin"));
    setAutoFillBackground(true);
    m_user->setObjectName(QStringLiteral("LabeledEditUser"));
    m_password->setObjectName(QStringLiteral("LabeledEditHeslo"));
    widgets::MakePasswordField(*m_password);
    m_userSelect->setObjectName(QStringLiteral("ButtonUserSel"));
    // The button takes text, icon, enabled state and trigger from the shared action, so it follows
    // the main window's enabling of ActionUserSel.
    m_userSelect->setDefaultAction(userSelect);
    m_ok->setObjectName(QStringLiteral("ButtonLogin"));
    m_ok->setDefault(true);

    auto* userLabel = new QLabel(QStringLiteral("Jméno:"), this);
    userLabel->setBuddy(m_user);
    auto* passwordLabel = new QLabel(QStringLiteral("Heslo:"), this);
    passwordLabel->setBuddy(m_password);

    auto* layout = new QGridLayout(this);
    layout->addWidget(userLabel, 0, 0, 1, 2);
    layout->addWidget(m_user, 1, 0);
    layout->addWidget(m_userSelect, 1, 1);
    layout->addWidget(passwordLabel, 2, 0, 1, 2);
    layout->addWidget(m_password, 3, 0);
    layout->addWidget(m_ok, 4, 0, 1, 2, Qt::AlignRight);
    // The width is fixed at 260; the height comes from the layout's size hint, so all five rows
    // fit.
    setFixedSize(260, sizeHint().height());

    connect(m_ok, &QPushButton::clicked, this, &LoginPanel::loginRequested);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginPanel::loginRequested);
}

void LoginPanel::FocusPassword() {
    // The whole password is selected, so typing after a refused login replaces it.
    m_password->setFocus(Qt::OtherFocusReason);
    m_password->selectAll();
}

} // namespace app
