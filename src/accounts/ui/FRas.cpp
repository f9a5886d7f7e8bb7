/*
 * Builds the dial-up window: a toolbar, an icon list of the system's dial-up entries, a details
 * form and a read-only log. All dialling work goes through a RasData made on the window's dial-up
 * service, which writes its lines to the log via appendLog. Selecting an entry enables the actions
 * and reloads the details, and the Dial, HangUp and Settings commands act only when an entry is
 * selected.
 */
#include "accounts/ui/FRas.h"

#include "util/ErrorBoundary.h"
#include "widgets/ImageList.h"
#include "widgets/PasswordField.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace accounts {

TfRAS::TfRAS(const widgets::WindowContext& context, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fRAS"));
    setWindowTitle(QStringLiteral("Telefonické připojení"));
    // Without a dial-up service in the context, the window falls back to its own m_noDialUp
    // member.
    platform::DialUpService& dialUp = context.dialUp ? *context.dialUp : m_noDialUp;
    // The log sink captures this, and m_data is owned by the window, so the sink cannot outlive
    // it.
    m_data = std::make_unique<RasData>(dialUp, [this](const QString& line) { appendLog(line); });

    // The actions and the popup are built before the list, whose context menu uses m_popup, and
    // before the layout adds m_toolBar.
    buildActions();

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(32, 32));
    m_list->setGridSize(QSize(120, 64));
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWordWrap(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_list->viewport()->mapToGlobal(at)); });

    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("Memo1"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(4, 4, 4, 4);
    middle->addWidget(m_list, 1);
    middle->addWidget(buildDetails());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addLayout(middle, 3);
    layout->addWidget(m_log, 2);
    resize(620, 420);

    // The entries in the system's order, the first one selected.
    const QIcon icon = widgets::CommandIcon(QStringLiteral("ActionRAS"));
    util::RunGuarded([&] {
        for (const QString& name : m_data->Entries())
            new QListWidgetItem(icon, name, m_list);
    });
    // Connected before the first row is selected, so setCurrentRow(0) already updates the actions
    // and shows the details.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        updateActions();
        ShowDetails();
    });
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    else
        ShowDetails();
    updateActions();
}

TfRAS::~TfRAS() = default;

void TfRAS::buildActions() {
    // A null hint leaves the action without tips and a null icon leaves it without an icon;
    // Settings has no hint.
    auto make = [this](const char* name, const char* text, const char* hint, const char* icon) {
        auto* action = new QAction(QString::fromUtf8(text), this);
        action->setObjectName(QString::fromLatin1(name));
        if (hint) {
            action->setToolTip(QString::fromUtf8(hint));
            action->setStatusTip(QString::fromUtf8(hint));
        }
        if (icon)
            action->setIcon(widgets::CommandIcon(QString::fromLatin1(icon)));
        return action;
    };
    m_dial =
        make("ActionConnect", "Připojení", "Připojení vybraného telefonického připojení", "Dial");
    m_hangUp = make("ActionDisconnect", "Odpojení", "Odpojení vybraného telefonického připojení",
                    "HangUp");
    // Settings appears only in the popup menu, not on the toolbar.
    m_settings = make("ActionSettings", "Nastavení", nullptr, "Edit");
    connect(m_dial, &QAction::triggered, this, &TfRAS::Dial);
    connect(m_hangUp, &QAction::triggered, this, &TfRAS::HangUp);
    connect(m_settings, &QAction::triggered, this, &TfRAS::Settings);

    m_toolBar = new QToolBar(QStringLiteral("Telefonické připojení"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->addAction(m_dial);
    m_toolBar->addAction(m_hangUp);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_popup->addAction(m_dial);
    m_popup->addAction(m_hangUp);
    m_popup->addAction(m_settings);
}

QWidget* TfRAS::buildDetails() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(8, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The value labels are bold and can be selected with the mouse for copying.
    auto value = [panel](const char* name) {
        auto* label = new QLabel(panel);
        label->setObjectName(QString::fromLatin1(name));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setMinimumWidth(160);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    m_device = value("LabelDevice");
    m_deviceType = value("LabelDeviceType");
    m_phone = value("LabelPhone");
    m_user = new QLineEdit(panel);
    m_user->setObjectName(QStringLiteral("EditUser"));
    m_password = new QLineEdit(panel);
    m_password->setObjectName(QStringLiteral("EditPassword"));
    widgets::MakePasswordField(*m_password);
    form->addRow(QStringLiteral("Název zařízení:"), m_device);
    form->addRow(QStringLiteral("Typ zařízení:"), m_deviceType);
    form->addRow(QStringLiteral("Tel. číslo:"), m_phone);
    form->addRow(QStringLiteral("Uživatel:"), m_user);
    form->addRow(QStringLiteral("Heslo:"), m_password);
    return panel;
}

QString TfRAS::SelectedEntry() const {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // In single selection this is the one selected entry, or an empty name when none is selected.
    return selected.isEmpty() ? QString() : selected.constFirst()->text();
}

void TfRAS::ShowDetails() {
    util::RunGuarded([&] {
        // Details also refreshes the active connections, so the form shows the entry's current
        // data.
        const platform::DialUpEntry entry = m_data->Details(SelectedEntry());
        m_device->setText(entry.deviceName);
        m_deviceType->setText(entry.deviceType);
        m_phone->setText(entry.phoneNumber);
        m_user->setText(entry.userName);
        m_password->setText(entry.password);
    });
}

void TfRAS::Dial() {
    const QString entry = SelectedEntry();
    if (entry.isEmpty())
        return;
    // The user name and password are taken as typed in the form, not as stored with the entry.
    util::RunGuarded([&] { m_data->Dial(entry, m_user->text(), m_password->text()); });
}

void TfRAS::HangUp() {
    if (SelectedEntry().isEmpty())
        return;
    // The selection only gates the command; the hang-up itself is not told which entry is
    // selected.
    util::RunGuarded([&] { m_data->HangUp(); });
}

void TfRAS::Settings() {
    const QString entry = SelectedEntry();
    if (entry.isEmpty())
        return;
    // The editor may outlive the window.
    QPointer<TfRAS> self(this);
    util::RunGuarded([&] {
        m_data->Edit(entry, [self] {
            if (self)
                self->ShowDetails();
        });
    });
}

void TfRAS::appendLog(const QString& line) {
    m_log->appendPlainText(line);
    // Each new line scrolls the log to its end.
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

void TfRAS::updateActions() {
    // All three actions depend only on whether an entry is selected.
    const bool selected = !m_list->selectedItems().isEmpty();
    m_dial->setEnabled(selected);
    m_hangUp->setEnabled(selected);
    m_settings->setEnabled(selected);
}

} // namespace accounts
