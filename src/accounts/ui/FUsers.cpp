/*
 * Builds the user-accounts window: a tool bar of dataset commands above a vertical splitter
 * holding a remote-accounts part and a local-users part, each an ID/login grid beside controls
 * bound to one of UsersData's two data sources. Small binder objects (FieldEdit, IdLabel,
 * FieldCheck) each hold a DataLink to a source and refill their widget on its signals; the
 * editable ones start the row's edit and write the value at once. The tool bar's commands and
 * their enabled state follow whichever part holds the focus, with the remote part as the default.
 * When the remote source changes state and is found closed, a reopen is queued for the next
 * event-loop turn. Closing the window first posts pending edits and stays open if a post fails.
 */
#include "accounts/ui/FUsers.h"

#include "db/DataLink.h"
#include "db/DbError.h"
#include "util/ErrorBoundary.h"
#include "widgets/DBGrid.h"
#include "widgets/DisplayFormat.h"
#include "widgets/ImageList.h"
#include "widgets/PasswordField.h"
#include "widgets/QueryModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace accounts {

namespace {

// Used both as the first grid column and as the field IdLabel reads.
const QString IdField = QStringLiteral("ID");
const QString HesloField = QStringLiteral("HESLO");
// Given only to the MIN_EXPIR edit, so that edit's shown text goes through
// widgets::formatNumberMask rather than plain text.
const QString MinExpirFormat = QStringLiteral(",0");

// How an edit shows and takes its field.
enum class FieldKind {
    Text,
    Password,    // shows a fixed mask for a stored password; what is typed replaces it
    WholeNumber, // digits; empty is null
    Number,      // a decimal number, "." or "," as separator; empty is null
    Shown,       // read-only, grey: written by the user update only
};

// Binds one edit to a field of a data source: it shows the current (or
// edited) value, and typing starts the data source's edit and puts the value
// into the edited row at once, so that a post from anywhere (the toolbar,
// moving in the grid, closing the window) takes it.
class FieldEdit : public QObject {
public:
    // The binder is a child of the edit and the DataLink a child of the binder, so both are
    // deleted with the edit; nothing else holds them.
    FieldEdit(QLineEdit* edit, db::DataSource* source, QString fieldName, FieldKind kind,
              QString format = QString())
        : QObject(edit), m_edit(edit), m_link(new db::DataLink(this)),
          m_field(std::move(fieldName)), m_kind(kind), m_format(std::move(format)) {
        m_link->setDataSource(source);
        // Any change of the whole source refills the edit; a single field's change refills it only
        // when the name matches this field, compared case-insensitively.
        for (auto signal : {&db::DataLink::stateChanged, &db::DataLink::dataChanged,
                            &db::DataLink::sourceChanged})
            connect(m_link, signal, this, [this] { show(); });
        connect(m_link, &db::DataLink::currentChanged, this, [this] { show(); });
        connect(m_link, &db::DataLink::editStateChanged, this, [this] { show(); });
        connect(m_link, &db::DataLink::fieldChanged, this, [this](const QString& name) {
            if (name.compare(m_field, Qt::CaseInsensitive) == 0)
                show();
        });
        // A Shown edit gets no textEdited connection, so nothing typed can reach the row.
        if (kind == FieldKind::Shown) {
            edit->setReadOnly(true);
            QPalette grey = edit->palette();
            grey.setColor(QPalette::Base, QColor(0xd4, 0xd0, 0xc8));
            edit->setPalette(grey);
        } else {
            connect(edit, &QLineEdit::textEdited, this,
                    [this](const QString& text) { take(text); });
        }
        // The event filter installed here is what selects the whole mask on focus-in (see
        // eventFilter).
        if (kind == FieldKind::Password) {
            widgets::MakePasswordField(*edit);
            // The mask stands for the stored password: what is typed replaces
            // it whole, however the field was entered.
            edit->installEventFilter(this);
        }
        // Digits and spaces, up to 12 characters, so text shown with grouping can still be edited;
        // valueOf strips the spaces before converting.
        if (kind == FieldKind::WholeNumber)
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9  \u00a0]{0,12}")), edit));
        // An optional minus, up to nine digits, then optionally "." or "," and up to six digits;
        // "-12,5" and "" are accepted, "1.2.3" is not.
        if (kind == FieldKind::Number)
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("-?[0-9]{0,9}([.,][0-9]{0,6})?")), edit));
        // Fills the edit once, since no signal arrives for the state the source already has.
        show();
    }

    void show() {
        // While take is writing, refills caused by the source's own signals are skipped.
        if (m_writing)
            return;
        db::DataSource* source = m_link->dataSource();
        // A row exists when the source is open and either has a current row or is inserting;
        // without one the edit is disabled and emptied.
        const bool hasRow =
            source && source->isOpen() && (source->currentRow() >= 0 || source->isInserting());
        m_edit->setEnabled(hasRow);
        QString text;
        if (hasRow) {
            // text is assigned only inside the guarded call, so a failed read leaves the edit
            // empty.
            util::RunGuarded([&] { text = shownText(*source); });
        }
        // Setting only on a change keeps the cursor where it is when the value is the same.
        if (m_edit->text() != text)
            m_edit->setText(text);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Deferred with a zero timer so the selection is made after the focus-in has been handled;
        // the event is passed on unchanged.
        if (watched == m_edit && event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->selectAll(); });
        return QObject::eventFilter(watched, event);
    }

private:
    QString shownText(db::DataSource& source) const {
        const QVariant value = source.fieldValue(m_field);
        if (m_kind == FieldKind::Password) {
            // The stored value (a hash, an encrypted text) is never shown:
            // a password that is set shows the mask until another is typed.
            const bool typed =
                source.isEditing() && value.toString() != source.oldValue(m_field).toString();
            if (typed)
                return value.toString();
            // A null or empty stored password shows nothing; any other shows the fixed mask.
            return value.isNull() || value.toString().isEmpty() ? QString() : widgets::PasswordMask;
        }
        if (value.isNull())
            return QString();
        // A format wins over the kind: a formatted WholeNumber edit never reaches the plain
        // conversions below.
        if (!m_format.isEmpty())
            return widgets::formatNumberMask(value.toDouble(), m_format);
        if (m_kind == FieldKind::Number)
            return QString::number(value.toDouble(), 'g', 15);
        // Trimmed, so padding in a stored text does not show.
        return value.toString().trimmed();
    }

    QVariant valueOf(const QString& text) const {
        QString plain = text;
        switch (m_kind) {
        case FieldKind::WholeNumber:
            plain.remove(QLatin1Char(' ')).remove(QChar(0x00a0)).remove(QLocale().groupSeparator());
            return plain.isEmpty() ? QVariant() : QVariant(plain.toLongLong());
        case FieldKind::Number:
            // "12,5" becomes 12.5; an empty text or a lone "-" becomes null rather than zero.
            plain.replace(QLatin1Char(','), QLatin1Char('.'));
            return plain.isEmpty() || plain == QStringLiteral("-") ? QVariant()
                                                                   : QVariant(plain.toDouble());
        default:
            // Text and Password values go in as typed, without trimming.
            return text;
        }
    }

    void take(const QString& text) {
        db::DataSource* source = m_link->dataSource();
        if (!source)
            return;
        // While the typed text goes into the row, this edit is not refilled
        // from it: starting the edit announces the row as read, which would
        // put back the old text under the user's hands.
        m_writing = true;
        // The row's edit is started only when not already running, then the converted value is
        // stored in the edited row.
        const bool taken = util::RunGuarded([&] {
            if (!source->isEditing())
                source->editRow();
            source->setFieldValue(m_field, valueOf(text));
        });
        m_writing = false;
        // When starting the edit or storing fails, the edit is refilled with what the row actually
        // holds.
        if (!taken)
            show();
    }

    // Owned by Qt parentage; the binder lives as long as this edit.
    QLineEdit* m_edit;
    db::DataLink* m_link;
    QString m_field;
    FieldKind m_kind;
    QString m_format;
    // True only inside take, around the write into the row.
    bool m_writing = false;
};

// A number shown right-aligned: the row's ID.
class IdLabel : public QObject {
public:
    // Read-only, so unlike FieldEdit it listens to no single-field change and takes no input.
    IdLabel(QLabel* label, db::DataSource* source)
        : QObject(label), m_label(label), m_link(new db::DataLink(this)) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_link->setDataSource(source);
        for (auto signal : {&db::DataLink::stateChanged, &db::DataLink::dataChanged,
                            &db::DataLink::sourceChanged})
            connect(m_link, signal, this, [this] { show(); });
        connect(m_link, &db::DataLink::currentChanged, this, [this] { show(); });
        connect(m_link, &db::DataLink::editStateChanged, this, [this] { show(); });
        show();
    }

    void show() {
        db::DataSource* source = m_link->dataSource();
        QString text;
        // Empty when there is no current or inserted row.
        if (source && source->isOpen() && (source->currentRow() >= 0 || source->isInserting()))
            util::RunGuarded([&] { text = source->fieldValue(IdField).toString(); });
        m_label->setText(text);
    }

private:
    QLabel* m_label;
    db::DataLink* m_link;
};

// The check box of a 1/0 field.
class FieldCheck : public QObject {
public:
    // Writes 1 or 0 on each click and shows checked only for a value of exactly 1.
    FieldCheck(QCheckBox* box, db::DataSource* source, QString fieldName)
        : QObject(box), m_box(box), m_link(new db::DataLink(this)), m_field(std::move(fieldName)) {
        m_link->setDataSource(source);
        for (auto signal : {&db::DataLink::stateChanged, &db::DataLink::dataChanged,
                            &db::DataLink::sourceChanged})
            connect(m_link, signal, this, [this] { show(); });
        connect(m_link, &db::DataLink::currentChanged, this, [this] { show(); });
        connect(m_link, &db::DataLink::editStateChanged, this, [this] { show(); });
        // Any field change refills the box, with no filter on the field's name.
        connect(m_link, &db::DataLink::fieldChanged, this, [this] { show(); });
        // clicked fires only on user action, so setChecked in show never writes back into the row.
        connect(box, &QCheckBox::clicked, this, [this](bool checked) {
            db::DataSource* s = m_link->dataSource();
            if (!s)
                return;
            if (!util::RunGuarded([&] {
                    if (!s->isEditing())
                        s->editRow();
                    s->setFieldValue(m_field, checked ? 1 : 0);
                }))
                show();
        });
        show();
    }

    void show() {
        db::DataSource* source = m_link->dataSource();
        const bool hasRow =
            source && source->isOpen() && (source->currentRow() >= 0 || source->isInserting());
        m_box->setEnabled(hasRow);
        bool checked = false;
        if (hasRow)
            util::RunGuarded([&] { checked = source->fieldValue(m_field).toInt() == 1; });
        m_box->setChecked(checked);
    }

private:
    QCheckBox* m_box;
    db::DataLink* m_link;
    QString m_field;
};

// The group box's title is bold; its children inherit the font, hence plainFont on them.
QGroupBox* headed(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    return box;
}

// Children of a bold group box keep the ordinary font.
void plainFont(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(false);
    widget->setFont(font);
}

// The list of one part of the window: ID and login, the whole row selected.
// The grid's columns side by side, as wide as the program's font made them.
int ColumnsWidth(const widgets::DBGrid& grid) {
    // Sums the configured widths; with 33 and 228 the remote grid's columns make 261, and the
    // caller adds 40 to get a fixed width of 301.
    int width = 0;
    for (const widgets::GridColumn& column : grid.columns())
        width += column.width;
    return width;
}

// The ID column has no title; the login column is titled "Login"; whole rows are selected.
widgets::DBGrid* idLoginGrid(QWidget* parent, const char* objectName, int idWidth,
                             int loginWidth, db::DataSource* source) {
    auto* grid = new widgets::DBGrid(parent);
    grid->setObjectName(QString::fromLatin1(objectName));
    plainFont(grid);
    widgets::GridColumn id;
    id.fieldName = IdField;
    id.width = idWidth;
    widgets::GridColumn login;
    login.fieldName = QStringLiteral("LOGIN");
    login.title = QStringLiteral("Login");
    login.width = loginWidth;
    grid->setColumns({id, login});
    grid->setRowSelect(true);
    grid->setDataSource(source);
    return grid;
}

// An entry with a null name stands for a separator in the tool bar.
struct CommandDef {
    const char* name;
    const char* caption;
    const char* hint;
    const char* picture;
};

// The shared dataset commands, as the main window's tool bar names them.
const CommandDef DataSetCommands[] = {
    {"DataSetFirst", "První", "První záznam", "First"},
    {"DataSetPrior", "Předchozí", "Předchozí záznam", "Prior"},
    {"DataSetNext", "Další", "Další záznam", "Next"},
    {"DataSetLast", "Poslední", "Poslední záznam", "Last"},
    {"DataSetRefresh", "Znovunačtení", "Znovunačtení", "Refresh"},
    {nullptr, nullptr, nullptr, nullptr},
    {"DataSetEdit", "Editace", "Editace záznamu", "Edit"},
    {"DataSetInsert", "Vložit", "Vložení záznamu", "Insert"},
    {"DataSetDelete", "Smazat", "Smazání záznamu", "Delete"},
    {"DataSetCancel", "Zpět", "Zpět změny", "Cancel"},
    {"DataSetPost", "Ulož", "Potvrzení změny", "Post"},
};

} // namespace

// Throws before any widget or data object is made when the context has no database.
TFUsers::TFUsers(const widgets::WindowContext& context, QWidget* parent,
                 platform::SecretVault vault)
    : QWidget(parent), m_context(context) {
    if (!context.database)
        throw db::DbError(QStringLiteral("Uživatelské účty nelze otevřít bez databáze."));
    setObjectName(QStringLiteral("FUsers"));
    setWindowTitle(QStringLiteral("Uživatelské účty"));
    m_data = std::make_unique<UsersData>(*context.database, std::move(vault));

    buildToolBar();
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    m_splitter->setChildrenCollapsible(false);
    m_remotePart = buildRemotePart();
    m_localPart = buildLocalPart();
    m_splitter->addWidget(m_remotePart);
    m_splitter->addWidget(m_localPart);
    // With collapsing switched off, this minimum keeps both parts visible however the splitter is
    // dragged.
    m_remotePart->setMinimumHeight(MinPartHeight);
    m_localPart->setMinimumHeight(MinPartHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_splitter, 1);

    // Any change in either source can alter which commands apply, so each one recomputes the tool
    // bar state.
    for (db::DataSource* source : {&m_data->remoteUsers(), &m_data->localUsers()}) {
        connect(source, &db::DataSource::stateChanged, this, [this] { updateActions(); });
        connect(source, &db::DataSource::currentChanged, this, [this] { updateActions(); });
        connect(source, &db::DataSource::dataChanged, this, [this] { updateActions(); });
        connect(source, &db::DataSource::editStateChanged, this, [this] { updateActions(); });
    }
    // Only the remote source's state change can trigger a reopen.
    connect(&m_data->remoteUsers(), &db::DataSource::stateChanged, this,
            [this] { remoteClosed(); });
    // The commands act on the focused part, so moving the focus must recompute them too.
    connect(qApp, &QApplication::focusChanged, this, [this] { updateActions(); });

    // Opened after all connections exist, so the signals from opening reach the binders and the
    // tool bar.
    m_data->open();
    updateActions();
}

// Deleting the splitter removes the grids, edits and their binders, with their DataLinks, while
// m_data is still alive; m_data is destroyed only after this body.
TFUsers::~TFUsers() {
    // The controls go before the data they show.
    delete m_splitter;
    m_splitter = nullptr;
}

QWidget* TFUsers::buildRemotePart() {
    db::DataSource* source = &m_data->remoteUsers();
    QGroupBox* box = headed(QStringLiteral(" Připojení"), this);
    box->setObjectName(QStringLiteral("GroupBoxRemote"));
    auto* layout = new QHBoxLayout(box);

    m_gridRemote = idLoginGrid(box, "RxDBGridRemote", 33, 228, source);
    // Remote rows are changed only through the edits on the tabs, never in the grid.
    m_gridRemote->setReadOnly(true);
    m_gridRemote->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridRemote->setFixedWidth(ColumnsWidth(*m_gridRemote) + 40);
    layout->addWidget(m_gridRemote);

    m_tabs = new QTabWidget(box);
    m_tabs->setObjectName(QStringLiteral("PageControl"));
    plainFont(m_tabs);
    layout->addWidget(m_tabs, 1);

    // Each edit is registered under its field name as written here (upper case), which RemoteEdit
    // looks up.
    auto edit = [&](QFormLayout* form, const char* name, const char* caption, FieldKind kind,
                    QWidget* page) {
        auto* e = new QLineEdit(page);
        const QString field = QString::fromLatin1(name);
        e->setObjectName(QStringLiteral("DBEditR_") + field);
        // The binder is parented to the edit, so it needs no other owner.
        new FieldEdit(e, source, field, kind);
        form->addRow(QString::fromUtf8(caption), e);
        m_remoteEdits.insert(field, e);
        return e;
    };

    auto* settings = new QWidget(m_tabs);
    settings->setObjectName(QStringLiteral("TabSheetNastaveni"));
    auto* settingsForm = new QFormLayout(settings);
    auto* idLabel = new QLabel(settings);
    idLabel->setObjectName(QStringLiteral("DBTextRemoteID"));
    new IdLabel(idLabel, source);
    settingsForm->addRow(QString(), idLabel);
    edit(settingsForm, "LOGIN", "Login", FieldKind::Text, settings)->setMaxLength(50);
    edit(settingsForm, "HESLO", "Heslo", FieldKind::Password, settings)->setMaxLength(100);
    edit(settingsForm, "REMOTE_SERVER", "Server", FieldKind::Text, settings)->setMaxLength(100);
    edit(settingsForm, "REMOTE_PORT", "Port", FieldKind::WholeNumber, settings);
    m_sifrovani = new QCheckBox(QStringLiteral("Šifrované spojení (TLS)"), settings);
    m_sifrovani->setObjectName(QStringLiteral("DBCheckBoxSifrovani"));
    m_sifrovani->setToolTip(QStringLiteral(
        "Spojení se serverem šifrovat a navázat je jen se serverem, jehož certifikát je ověřen"));
    new FieldCheck(m_sifrovani, source, QStringLiteral("SIFROVANI"));
    settingsForm->addRow(QString(), m_sifrovani);
    edit(settingsForm, "ONLINE_URL", "Online služby URL:", FieldKind::Text, settings)
        ->setMaxLength(255);
    m_tabs->addTab(settings, QStringLiteral("Nastavení"));

    auto* info = new QWidget(m_tabs);
    info->setObjectName(QStringLiteral("TabSheetInfo"));
    auto* infoForm = new QFormLayout(info);
    // Everything on this tab is Shown: visible, never typed into.
    edit(infoForm, "NAZEV", "Název", FieldKind::Shown, info);
    edit(infoForm, "MESTO", "Město", FieldKind::Shown, info);
    edit(infoForm, "ULICE", "Ulice", FieldKind::Shown, info);
    edit(infoForm, "PSC", "PSČ", FieldKind::Shown, info);
    edit(infoForm, "TEL1", "Telefon", FieldKind::Shown, info);
    edit(infoForm, "EMAIL", "Email", FieldKind::Shown, info);
    m_tabs->addTab(info, QStringLiteral("Info o uživateli"));

    auto* points = new QWidget(m_tabs);
    points->setObjectName(QStringLiteral("TabSheetBody"));
    auto* pointsForm = new QFormLayout(points);
    edit(pointsForm, "VIP_IN", "Připsáno:", FieldKind::Shown, points);
    edit(pointsForm, "VIP_OUT", "Čerpáno:", FieldKind::Shown, points);
    edit(pointsForm, "VIP_CHANGE", "Převedeno:", FieldKind::Shown, points);
    // The balance and, when the form made a QLabel for its caption, that caption are made bold.
    QLineEdit* balance = edit(pointsForm, "VIP_FREE", "Zůstatek:", FieldKind::Shown, points);
    QFont bold = balance->font();
    bold.setBold(true);
    balance->setFont(bold);
    if (auto* label = qobject_cast<QLabel*>(pointsForm->labelForField(balance)))
        label->setFont(bold);
    m_tabs->addTab(points, QStringLiteral("Stav bodového účtu"));
    return box;
}

QWidget* TFUsers::buildLocalPart() {
    db::DataSource* source = &m_data->localUsers();
    QGroupBox* box = headed(QStringLiteral(" Lokalní uživatelé"), this);
    box->setObjectName(QStringLiteral("GroupBoxLocal"));
    auto* layout = new QHBoxLayout(box);

    m_gridLocal = idLoginGrid(box, "RxDBGridLocal", 37, 221, source);
    m_gridLocal->setFixedWidth(ColumnsWidth(*m_gridLocal) + 40);
    layout->addWidget(m_gridLocal);

    auto* fields = new QWidget(box);
    plainFont(fields);
    auto* form = new QFormLayout(fields);
    auto* idLabel = new QLabel(fields);
    idLabel->setObjectName(QStringLiteral("DBTextLocalID"));
    new IdLabel(idLabel, source);
    form->addRow(QString(), idLabel);
    // Unlike the remote lambda, this one does not add the row; the caller places the edit, so
    // PROCENTO can share a row with the button.
    auto edit = [&](const char* name, FieldKind kind, const QString& format = QString()) {
        auto* e = new QLineEdit(fields);
        const QString field = QString::fromLatin1(name);
        e->setObjectName(QStringLiteral("DBEditL_") + field);
        new FieldEdit(e, source, field, kind, format);
        m_localEdits.insert(field, e);
        return e;
    };
    form->addRow(QStringLiteral("Login"), edit("LOGIN", FieldKind::Text));
    m_localEdits.value(QStringLiteral("LOGIN"))->setMaxLength(50);
    form->addRow(QStringLiteral("Heslo"), edit("HESLO", FieldKind::Password));
    form->addRow(QStringLiteral("Jméno"), edit("JMENO", FieldKind::Text));
    m_localEdits.value(QStringLiteral("JMENO"))->setMaxLength(60);

    // The mark-up with a small calculator: the value worked out there goes
    // into the field.
    QLineEdit* procento = edit("PROCENTO", FieldKind::Number);
    auto* calc = new QToolButton(fields);
    calc->setObjectName(QStringLiteral("ButtonCalcProcento"));
    calc->setText(QStringLiteral("…"));
    calc->setToolTip(QStringLiteral("Kalkulačka"));
    // The dialog starts from the edit's text with "," read as "."; text that is not a number
    // starts it at 0. It allows -1e6 to 1e6 with four decimals, and Cancel changes nothing.
    connect(calc, &QToolButton::clicked, this, [this, procento] {
        bool ok = false;
        const double current =
            procento->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        const double value = QInputDialog::getDouble(
            this, QStringLiteral("Procento na katalog. cenu"),
            QStringLiteral("Procento na katalog. cenu"), current, -1e6, 1e6, 4, &ok);
        if (!ok)
            return;
        // Writes straight into the local source; the PROCENTO edit then refills through its
        // field-change signal.
        util::RunGuarded([&] {
            db::DataSource& users = m_data->localUsers();
            if (!users.isEditing())
                users.editRow();
            users.setFieldValue(QStringLiteral("PROCENTO"), value);
        });
    });
    auto* procentoRow = new QHBoxLayout;
    procentoRow->addWidget(procento, 1);
    procentoRow->addWidget(calc);
    form->addRow(QStringLiteral("Procento na katalog. cenu"), procentoRow);
    // Shown through MinExpirFormat, typed as a whole number.
    form->addRow(QStringLiteral("Min. exspirace (dny)"),
                 edit("MIN_EXPIR", FieldKind::WholeNumber, MinExpirFormat));

    m_neevidovat = new QCheckBox(QStringLiteral("Neevidovat u dodavatele"), fields);
    m_neevidovat->setObjectName(QStringLiteral("DBCheckBoxNeevidovat"));
    new FieldCheck(m_neevidovat, source, QStringLiteral("NEEVIDOVAT"));
    form->addRow(QString(), m_neevidovat);
    layout->addWidget(fields, 1);
    return box;
}

void TFUsers::buildToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Uživatelské účty"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBarUsers"));
    m_toolBar->setIconSize(QSize(16, 16));
    // The null entry splits the buttons into navigation plus refresh, then the editing commands.
    for (const CommandDef& def : DataSetCommands) {
        if (!def.name) {
            m_toolBar->addSeparator();
            continue;
        }
        const QString name = QString::fromLatin1(def.name);
        QAction* action =
            m_toolBar->addAction(widgets::CommandIcon(QString::fromLatin1(def.picture)),
                                 QString::fromUtf8(def.caption));
        action->setObjectName(name);
        action->setToolTip(QString::fromUtf8(def.hint));
        // The name is captured by value, as the loop's copy ends with each iteration.
        connect(action, &QAction::triggered, this, [this, name] { RunDataSetCommand(name); });
        m_actions.insert(name, action);
    }
    // The buttons must not take the focus: it tells which part they act on.
    for (QAction* action : m_toolBar->actions())
        if (QWidget* button = m_toolBar->widgetForAction(action))
            button->setFocusPolicy(Qt::NoFocus);
}

QLineEdit* TFUsers::RemoteEdit(const QString& fieldName) const {
    // Upper-cased first, so "login" finds the LOGIN edit.
    return m_remoteEdits.value(fieldName.toUpper());
}

QLineEdit* TFUsers::LocalEdit(const QString& fieldName) const {
    return m_localEdits.value(fieldName.toUpper());
}

db::DataSource* TFUsers::FocusedSource() const {
    // Walks from the focused widget up its parents; focus outside both parts, or no focus, falls
    // back to the remote source.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == m_localPart)
            return &m_data->localUsers();
        if (w == m_remotePart)
            return &m_data->remoteUsers();
    }
    return &m_data->remoteUsers();
}

void TFUsers::RunDataSetCommand(const QString& command) {
    db::DataSource* source = FocusedSource();
    // A failing command ends inside the guard; the tool bar is recomputed after it either way.
    util::RunGuarded([&] {
        if (command == QLatin1String("DataSetFirst"))
            source->first();
        else if (command == QLatin1String("DataSetPrior"))
            source->prior();
        else if (command == QLatin1String("DataSetNext"))
            source->next();
        else if (command == QLatin1String("DataSetLast"))
            source->last();
        else if (command == QLatin1String("DataSetRefresh"))
            source->refresh();
        else if (command == QLatin1String("DataSetEdit"))
            source->editRow();
        else if (command == QLatin1String("DataSetInsert")) {
            // Local users belong to an account: without one nothing is added
            // (their list is closed then).
            if (source->isOpen())
                source->insertRow();
        } else if (command == QLatin1String("DataSetDelete"))
            source->deleteRow();
        else if (command == QLatin1String("DataSetCancel"))
            source->cancel();
        else if (command == QLatin1String("DataSetPost"))
            source->post();
    });
    updateActions();
}

void TFUsers::updateActions() {
    // Skips calls that arrive before the tool bar's actions or the data exist.
    if (m_actions.isEmpty() || !m_data)
        return;
    db::DataSource* source = FocusedSource();
    const bool open = source->isOpen();
    db::Query* query = source->query();
    // Read from the source's query, whose current row is -1 when there is none.
    const bool hasRows = open && query->currentRow() >= 0;
    const bool editing = source->isEditing();
    // Only known once every row is fetched: with 5 rows all fetched, row 4 is the last; while rows
    // remain unfetched, Next and Last stay enabled.
    const bool atLast =
        hasRows && query->allFetched() && query->currentRow() == query->fetchedCount() - 1;
    auto set = [this](const char* name, bool on) {
        m_actions.value(QString::fromLatin1(name))->setEnabled(on);
    };
    set("DataSetFirst", hasRows && !editing && query->currentRow() > 0);
    set("DataSetPrior", hasRows && !editing && query->currentRow() > 0);
    set("DataSetNext", hasRows && !editing && !atLast);
    set("DataSetLast", hasRows && !editing && !atLast);
    set("DataSetRefresh", open && !editing);
    set("DataSetEdit", hasRows && !editing);
    set("DataSetInsert", open && !editing);
    set("DataSetDelete", hasRows && !editing);
    set("DataSetCancel", editing);
    set("DataSetPost", editing);
}

// Ignored while closing, while the source is open, or when a reopen is already queued, so a burst
// of state changes queues one.
void TFUsers::remoteClosed() {
    // The window's transaction ended (a commit or rollback for good closes the
    // datasets): while the window is the active one, the accounts come back.
    if (m_closing || m_data->remoteUsers().isOpen() || m_reopenQueued)
        return;
    m_reopenQueued = true;
    // Checked again on the next event-loop turn, after the state change has finished; the reopen
    // happens only if the window is the active one then.
    QTimer::singleShot(0, this, [this] {
        m_reopenQueued = false;
        if (m_closing || m_data->remoteUsers().isOpen() || !isActiveWindow())
            return;
        util::RunGuarded([&] { m_data->open(); });
    });
}

// With the focus in the local part, the local edit is posted first and then the remote one;
// otherwise the other way round.
void TFUsers::closeEvent(QCloseEvent* event) {
    // A pending edit is saved, the focused part's first; when that fails the
    // window stays open with the edit as it was.
    db::DataSource* focused = FocusedSource();
    db::DataSource* other =
        focused == &m_data->localUsers() ? &m_data->remoteUsers() : &m_data->localUsers();
    for (db::DataSource* source : {focused, other}) {
        if (source->isEditing() && !util::RunGuarded([&] { source->post(); })) {
            event->ignore();
            return;
        }
    }
    // Set before closing the data, so the remote source's state change that follows queues no
    // reopen.
    m_closing = true;
    m_data->close();
    event->accept();
}

} // namespace accounts
