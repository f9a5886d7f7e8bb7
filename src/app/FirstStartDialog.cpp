/*
 * Shows the first-start form and, once it is accepted, creates the database with the user entered
 * there. The constructor lays out the intro, the file name, the form and a problem label. accept()
 * checks the input and either keeps the dialog open with a reason or closes it. RunFirstStart then
 * reads User() and calls CreateFirstStartDatabase inside RunGuarded.
 */
#include "app/FirstStartDialog.h"

#include "util/ErrorBoundary.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"
#include "widgets/PasswordField.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

FirstStartDialog::FirstStartDialog(const QString& databaseFile, QWidget* parent)
    : QDialog(parent), m_login(new QLineEdit(QStringLiteral("admin"), this)),
      m_password(new QLineEdit(this)), m_again(new QLineEdit(this)), m_problem(new QLabel(this)) {
    setObjectName(QStringLiteral("FirstStartDialog"));
    setWindowTitle(util::ProductName());
    auto* intro = new QLabel(QStringLiteral("Místní databáze ještě neexistuje. "
                                            "Program ji založí v souboru:"),
                             this);
    intro->setWordWrap(true);
    auto* file = new QLabel(databaseFile, this);
    // Selectable, so the path can be copied, though it cannot be edited.
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = file->font();
    bold.setBold(true);
    file->setFont(bold);
    auto* ask = new QLabel(
        QStringLiteral("Zadejte přihlašovací jméno a heslo prvního místního uživatele."), this);
    ask->setWordWrap(true);
    widgets::MakePasswordField(*m_password);
    widgets::MakePasswordField(*m_again);
    // The object names make the fields reachable with findChild.
    m_login->setObjectName(QStringLiteral("Login"));
    m_password->setObjectName(QStringLiteral("Password"));
    m_again->setObjectName(QStringLiteral("PasswordAgain"));
    m_problem->setObjectName(QStringLiteral("Problem"));
    m_problem->setStyleSheet(QStringLiteral("color: #b00000;"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Uživatel:"), m_login);
    form->addRow(QStringLiteral("Heslo:"), m_password);
    form->addRow(QStringLiteral("Heslo znovu:"), m_again);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Založit databázi"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Ukončit"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FirstStartDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FirstStartDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(file);
    layout->addSpacing(8);
    layout->addWidget(ask);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
    setMinimumWidth(460);
    m_password->setFocus();
}

// The login is trimmed here and again in CreateFirstStartDatabase. The password is kept exactly as
// typed, spaces included.
FirstUser FirstStartDialog::User() const {
    return {m_login->text().trimmed(), m_password->text()};
}

void FirstStartDialog::accept() {
    QString problem;
    // The checks run in order and only the first problem is shown. For example, an empty login
    // together with mismatched passwords shows only the login message.
    if (m_login->text().trimmed().isEmpty())
        problem = QStringLiteral("Zadejte přihlašovací jméno.");
    else if (m_password->text().isEmpty())
        problem = QStringLiteral("Heslo nesmí být prázdné.");
    else if (m_password->text() != m_again->text())
        problem = QStringLiteral("Hesla se neshodují.");
    // The text is set even when it is empty, which clears a message left from an earlier try.
    m_problem->setText(problem);
    if (problem.isEmpty())
        QDialog::accept();
}

bool RunFirstStart(const QString& databaseFile, const QString& iniPath) {
    FirstStartDialog dialog(databaseFile);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog lives until the database is made, so User() can still be read inside the lambda.
    // The result of RunGuarded is what the caller gets.
    return util::RunGuarded([&] {
        CreateFirstStartDatabase(databaseFile, iniPath, dialog.User(), util::userMessages());
    });
}

} // namespace app
