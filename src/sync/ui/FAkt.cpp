/*
 * Implements the communication window: a queue list of pending requests, a progress area with a
 * transfer gauge and a processing gauge, a coloured session log and a status bar. The window is
 * also the handler context of a run. Run passes it to a ServerSession and a QueueRunner over the
 * shared request queue, and its log, status and progress methods serve that run. The list mirrors
 * the queue by each item's address and caption and is rebuilt whenever that mirror breaks. While
 * m_running is set, a new run, deleting a request and closing the window are all refused.
 */
#include "sync/ui/FAkt.h"

#include "protocol/Message.h"
#include "protocol/RequestKinds.h"
#include "sync/Akce.h"
#include "sync/OrderEntryLink.h"
#include "sync/QueueRunner.h"
#include "sync/SessionHandlers.h"
#include "util/ErrorBoundary.h"
#include "util/PrintableText.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"
#include "widgets/ImageList.h"
#include "widgets/MdiChild.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace synchro {

namespace {

// Shows messages through another instance with the normal cursor on top of
// the application's override cursor while each is open; the cursor below
// (the run's busy cursor) comes back when it closes.
class NormalCursorMessages : public util::UserMessages {
public:
    // Only a reference is kept; the wrapped instance must outlive this one, as it does in Run.
    explicit NormalCursorMessages(util::UserMessages& inner) : m_inner(inner) {}
    Answer show(Icon icon, const QString& text, Buttons buttons) override {
        // Pushes the arrow cursor for the time the message is open; the destructor pops it,
        // uncovering the run's wait cursor again.
        const Scope normal;
        return m_inner.show(icon, text, buttons);
    }
    Answer showDetailed(Icon icon, const QString& text, Buttons buttons, const QString& details) override {
        const Scope normal;
        return m_inner.showDetailed(icon, text, buttons, details);
    }

private:
    struct Scope {
        Scope() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
        ~Scope() { QApplication::restoreOverrideCursor(); }
        // Copies are deleted so no copy can pop the override cursor a second time.
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
    util::UserMessages& m_inner;
};

} // namespace


namespace {

const QColor LogBackground(55, 55, 55);
const QColor TransferColour(0x00, 0x80, 0x00); // green
const QColor StepsColour(0x80, 0x00, 0x00);    // maroon
// Widths of the three status panels in pixels; the second one shows the transfer status.
constexpr int StatusPanelWidths[3] = {180, 200, 50};
// Holds, for each list row, the address of its queue item, used only for comparison by
// listMirrorsQueue.
constexpr int MessageRole = Qt::UserRole + 1;

QFont LogFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    return font;
}

// Addresses a reader may want to open from the log: web and mail addresses. The
// texts come from the server, so local files and other schemes are never links.
const QRegularExpression& LinkPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:(?:https?|ftp)://|mailto:|www\.)[^\s<>"']+[^\s<>"'.,;:!?)\]])"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString LinkTarget(const QString& text) {
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QStringLiteral("http://") + text;
    return text;
}

QProgressBar* MakeGauge(const char* objectName, const QColor& colour, QWidget* parent) {
    auto* gauge = new QProgressBar(parent);
    gauge->setObjectName(QString::fromLatin1(objectName));
    gauge->setTextVisible(false);
    // A range of 0 to 1 with value 0 is an empty bar, not the busy indicator a 0 to 0 range would
    // show.
    gauge->setRange(0, 1);
    gauge->setValue(0);
    gauge->setMinimumHeight(20);
    gauge->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; }"
                                        "QProgressBar::chunk { background-color: %1; }")
                             .arg(colour.name()));
    return gauge;
}

void ShowGauge(QProgressBar* gauge, const Gauge& value) {
    // A gauge with maximum 0 would turn into a busy indicator: it stays empty.
    const int maximum = int(std::clamp<qint64>(value.maximum, 1, INT_MAX));
    const int progress = int(std::clamp<qint64>(value.progress, 0, maximum));
    if (gauge->maximum() != maximum)
        gauge->setRange(0, maximum);
    gauge->setValue(value.maximum > 0 ? progress : 0);
}

} // namespace

SessionSettings TFAkt::ProgramSessionSettings() {
    SessionSettings settings;
    // The client id and the pinned server certificate are both read from the program's ini file.
    settings.clientId = ReadClientId(util::IniFilePath());
    settings.tls.pinnedCertificateFile = ReadServerCertificate(util::IniFilePath());
    return settings;
}

TFAkt::TFAkt(const widgets::WindowContext& context, QWidget* parent, SessionSettings settings)
    : QWidget(parent), m_context(context), m_settings(std::move(settings)),
      m_openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    // Only these four are required. dialUp, runCommand, findWindow and userUpdateStored are
    // checked before each use.
    if (!context.database || !context.user || !context.actionQueue || !context.changes)
        throw std::invalid_argument("The communication window needs the database, the session "
                                    "user, the request queue and the change notifications.");
    setObjectName(QStringLiteral("FAkt"));
    setWindowTitle(QStringLiteral("Komunikace"));
    setProperty("helpContext", HelpContext);
    setWindowIcon(widgets::CommandIcon(QStringLiteral("Transfer")));
    buildLayout();
    // The list is filled now and again on every activation, so queue changes made while the window
    // was inactive show up.
    FormActivate();
    widgets::CallOnActivation(*this, [this] { FormActivate(); });
}

TFAkt::~TFAkt() = default;

void TFAkt::buildLayout() {
    m_actionRun = new QAction(widgets::CommandIcon(QStringLiteral("Transfer")),
                              QStringLiteral("Spuštění komunikace"), this);
    m_actionRun->setObjectName(QStringLiteral("ActionRun"));
    m_actionRun->setToolTip(QStringLiteral("Spuštění komunikace"));
    connect(m_actionRun, &QAction::triggered, this, [this] { Run(); });

    m_actionDelAkce = new QAction(widgets::CommandIcon(QStringLiteral("Delete")),
                                  QStringLiteral("Smazat akci"), this);
    m_actionDelAkce->setObjectName(QStringLiteral("ActionDelAkce"));
    connect(m_actionDelAkce, &QAction::triggered, this, [this] {
        // Single selection, so only the first selected item counts. No selection or a running
        // session does nothing.
        const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
        const int row = selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
        if (row >= 0 && !m_running)
            util::RunGuarded([&] { DeleteAction(row); });
    });

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->addAction(m_actionRun);

    // The queue: one caption per request, in the order they will run.
    auto* queuePart = new QWidget(this);
    auto* queueLayout = new QVBoxLayout(queuePart);
    queueLayout->setContentsMargins(4, 4, 4, 4);
    auto* queueLabel = new QLabel(QStringLiteral("Fronta událostí"), queuePart);
    queueLabel->setObjectName(QStringLiteral("LabelFronta"));
    m_list = new QTreeWidget(queuePart);
    m_list->setObjectName(QStringLiteral("ListViewAkce"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("Akce")});
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionsMovable(false);
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(false);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(16, 16));
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->addAction(m_actionDelAkce);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { updateActions(); });
    queueLabel->setBuddy(m_list);
    queueLayout->addWidget(queueLabel);
    queueLayout->addWidget(m_list);

    // What the run is doing and how far it got.
    auto* progressPart = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progressPart);
    progressLayout->setContentsMargins(8, 4, 8, 4);
    auto* progressLabel = new QLabel(QStringLiteral("Průběh:"), progressPart);
    progressLabel->setObjectName(QStringLiteral("LabelPrubeh"));
    m_labelAkce = new QLabel(progressPart);
    m_labelAkce->setObjectName(QStringLiteral("LabelAkce"));
    QFont bold = m_labelAkce->font();
    bold.setBold(true);
    m_labelAkce->setFont(bold);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(progressLabel);
    captionRow->addWidget(m_labelAkce, 1);
    progressLayout->addLayout(captionRow);

    auto gaugeRow = [&](const QString& caption, QProgressBar* gauge, QLabel* count) {
        auto* label = new QLabel(caption, progressPart);
        progressLayout->addWidget(label);
        auto* row = new QHBoxLayout;
        row->addWidget(gauge, 1);
        count->setMinimumWidth(110);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(count);
        progressLayout->addLayout(row);
        return label;
    };
    m_gauge1 = MakeGauge("Gauge1", TransferColour, progressPart);
    m_labelKB = new QLabel(QStringLiteral("0/0 kB"), progressPart);
    m_labelKB->setObjectName(QStringLiteral("LabelKB"));
    gaugeRow(QStringLiteral("Přenos"), m_gauge1, m_labelKB)->setObjectName(QStringLiteral("LabelPrenos"));
    m_gauge2 = MakeGauge("Gauge2", StepsColour, progressPart);
    m_labelPocet = new QLabel(QStringLiteral("0/0"), progressPart);
    m_labelPocet->setObjectName(QStringLiteral("LabelPocet"));
    gaugeRow(QStringLiteral("Zpracování"), m_gauge2, m_labelPocet)
        ->setObjectName(QStringLiteral("LabelZpracovani"));

    // The button repeats the action: a click triggers it and its enabled state follows the
    // action's changed signal.
    m_runButton = new QPushButton(m_actionRun->icon(), m_actionRun->text(), progressPart);
    m_runButton->setObjectName(QStringLiteral("BitBtnRun"));
    m_runButton->setIconSize(QSize(24, 24));
    m_runButton->setMinimumHeight(48);
    QFont large = m_runButton->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.4);
    m_runButton->setFont(large);
    connect(m_runButton, &QPushButton::clicked, m_actionRun, &QAction::trigger);
    connect(m_actionRun, &QAction::changed, m_runButton,
            [this] { m_runButton->setEnabled(m_actionRun->isEnabled()); });
    progressLayout->addSpacing(8);
    progressLayout->addWidget(m_runButton);
    progressLayout->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(queuePart, 1);
    top->addWidget(progressPart, 1);

    // The session log: dark, typewriter text, coloured by what each line means.
    auto* logBar = new QLabel(QStringLiteral(" Logovací/info okno"), this);
    logBar->setObjectName(QStringLiteral("PanelLog"));
    logBar->setFrameShape(QFrame::Panel);
    logBar->setFrameShadow(QFrame::Raised);
    logBar->setMinimumHeight(20);

    m_log = new QTextEdit(this);
    m_log->setObjectName(QStringLiteral("MemoLog"));
    m_log->setReadOnly(true);
    m_log->setAcceptRichText(true);
    m_log->setUndoRedoEnabled(false);
    m_log->setLineWrapMode(QTextEdit::WidgetWidth);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                   Qt::LinksAccessibleByMouse);
    QPalette dark = m_log->palette();
    dark.setColor(QPalette::Base, LogBackground);
    dark.setColor(QPalette::Text, Qt::white);
    m_log->setPalette(dark);
    m_log->setFont(LogFont());
    m_log->document()->setDefaultFont(LogFont());
    // The filter turns left clicks on links into opening them. Mouse tracking gives the viewport
    // move events without a pressed button.
    m_log->viewport()->installEventFilter(this);
    m_log->viewport()->setMouseTracking(true);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_statusPanels[i] = new QLabel(m_statusBar);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        m_statusPanels[i]->setFixedWidth(StatusPanelWidths[i]);
        m_statusBar->addWidget(m_statusPanels[i]);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_toolBar);
    layout->addLayout(top);
    layout->addWidget(logBar);
    layout->addWidget(m_log, 1);
    layout->addWidget(m_statusBar);
}

TAkce& TFAkt::queue() const {
    return *m_context.actionQueue;
}

// ---- the list ----

void TFAkt::FormActivate() {
    m_list->clear();
    const TAkce& actions = queue();
    for (int i = 0; i < actions.Count(); ++i) {
        const protocol::TIMessage& message = actions.Item(i);
        const qint32 kind = message.Message().ID();
        auto* row = new QTreeWidgetItem(m_list);
        // Requests that send or complete an order get the order icon; all others get the action
        // icon.
        const bool order = kind == protocol::Request::OrderSend ||
                           kind == protocol::Request::OrderComplete;
        row->setIcon(0, widgets::SmallImage(order ? widgets::ImgOrder : widgets::ImgAction));
        // The address is only ever compared, never dereferenced, so a row outliving its queue item
        // is harmless.
        row->setData(0, MessageRole, QVariant::fromValue(quintptr(&message)));
        row->setText(0, message.Message().TEXT());
    }
    updateActions();
}

bool TFAkt::listMirrorsQueue() const {
    const TAkce& actions = queue();
    // The mirror holds only with the same count and, row by row, the same item address and
    // caption. A new item reusing a freed address is still caught when its caption differs.
    if (m_list->topLevelItemCount() != actions.Count())
        return false;
    for (int i = 0; i < actions.Count(); ++i) {
        const QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (row->data(0, MessageRole).value<quintptr>() != quintptr(&actions.Item(i)) ||
            row->text(0) != actions.Item(i).Message().TEXT())
            return false;
    }
    return true;
}

void TFAkt::followQueue() {
    if (!listMirrorsQueue())
        FormActivate();
}

void TFAkt::DeleteAction(int index) {
    if (index < 0 || index >= queue().Count())
        return;
    // The row goes first so the list matches the queue after the deletion; followQueue rebuilds it
    // if it still does not.
    if (index < m_list->topLevelItemCount())
        delete m_list->takeTopLevelItem(index);
    queue().Delete(index);
    followQueue();
    updateActions();
}

void TFAkt::updateActions() {
    // Running needs at least one listed request and no run in progress.
    m_actionRun->setEnabled(m_list->topLevelItemCount() > 0 && !m_running);
    m_runButton->setEnabled(m_actionRun->isEnabled());
    // The run deletes each request once its handler returned; a request deleted
    // by hand meanwhile could be the one running, so deletion waits for the end.
    m_actionDelAkce->setEnabled(!m_list->selectedItems().isEmpty() && !m_running);
}

// ---- the run ----

void TFAkt::Run() {
    // A second call during a run, reached through processed events, and an empty queue both return
    // at once.
    if (m_running || queue().Count() == 0)
        return;
    m_running = true;
    updateActions();
    // The busy cursor goes on the stack first, so NormalCursorMessages can push the arrow above it
    // for each message.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Every message and question of the run, whoever shows it, has the normal
    // cursor over the run's busy one.
    NormalCursorMessages messages(util::userMessages());
    // The global message instance is swapped for the run and the previous one put back after
    // RunGuarded returns.
    util::UserMessages* const previousMessages = &util::userMessages();
    util::setUserMessages(&messages);
    util::RunGuarded([&] {
        // Without a dial-up object in the context the session gets this window's own m_noDialUp.
        ServerSession session(*this, m_context.dialUp ? *m_context.dialUp : m_noDialUp, m_settings);
        QueueRunner runner(*this, session, queue());
        RegisterSessionHandlers(runner);
        runner.Run();
    });
    util::setUserMessages(previousMessages);
    m_running = false;
    QApplication::restoreOverrideCursor();
    // The runner deletes each request it has handled, so the list is compared with the queue again
    // at the end.
    followQueue();
    updateActions();
}

// ---- the handler context ----

void TFAkt::LogLine(const QString& text, LogKind kind, LogStyle style) {
    const LogColour c = ColourOf(kind);
    // No control character of a server text reaches the log (the session has
    // made its texts single lines already).
    appendLogText(LogLineText(QDateTime::currentDateTime(), util::PrintableLines(text)),
                  QColor(c.red, c.green, c.blue),
                  style == LogStyle::Bold);
}

void TFAkt::appendLogText(const QString& text, const QColor& colour, bool bold) {
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is opened only when the log already has text, so the first line has no empty
    // line above it.
    if (!m_log->document()->isEmpty())
        cursor.insertBlock();

    QTextCharFormat format;
    format.setFont(LogFont());
    format.setForeground(colour);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);

    // Addresses in the text become links the reader can open.
    qsizetype done = 0;
    QRegularExpressionMatchIterator links = LinkPattern().globalMatch(text);
    while (links.hasNext()) {
        const QRegularExpressionMatch link = links.next();
        cursor.insertText(text.mid(done, link.capturedStart() - done), format);
        QTextCharFormat anchor = format;
        anchor.setAnchor(true);
        anchor.setAnchorHref(LinkTarget(link.captured()));
        anchor.setFontUnderline(true);
        cursor.insertText(link.captured(), anchor);
        done = link.capturedEnd();
    }
    cursor.insertText(text.mid(done), format);

    // Each new line scrolls the log to its bottom.
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

void TFAkt::ClearLog() {
    m_log->clear();
}

void TFAkt::TransferStatus(const QString& text) {
    m_statusPanels[1]->setText(text);
    // Processing events here lets the panel repaint during long transfers on this thread.
    ProcessPendingEvents();
}

void TFAkt::OpenDialUp() {
    // Dial-up is opened and closed by running the program's commands by name, and only when the
    // context offers runCommand.
    if (m_context.runCommand)
        m_context.runCommand(QStringLiteral("ActionRAS"));
}

void TFAkt::HangUpDialUp() {
    if (m_context.runCommand)
        m_context.runCommand(QStringLiteral("ActionHangUpModem"));
}

OrderEntryLink* TFAkt::OrderWindow() {
    if (!m_context.findWindow)
        return nullptr;
    // Gives nullptr when there is no window finder, no such window, or a window that is not an
    // OrderEntryLink.
    return dynamic_cast<OrderEntryLink*>(m_context.findWindow(QStringLiteral("OpenObjZbo")));
}

void TFAkt::OpenWithDesktop(const QString& path) {
    // A failure to start is not reported: the user was told to start it himself.
    m_openUrl(QUrl::fromLocalFile(path));
}

void TFAkt::UserUpdateStored() {
    // Forwards to the context's callback when there is one, and does nothing otherwise.
    if (m_context.userUpdateStored)
        m_context.userUpdateStored();
}

util::UserMessages& TFAkt::Messages() {
    // Returns the current global instance, which during a run is the NormalCursorMessages set up
    // by Run.
    return util::userMessages();
}

db::Database& TFAkt::Database() {
    return *m_context.database;
}

const accounts::TLoginUserInfo& TFAkt::User() const {
    return *m_context.user;
}

util::ChangeNotifications& TFAkt::Notifications() {
    return *m_context.changes;
}

void TFAkt::ProgressChanged() {
    m_labelAkce->setText(ActionCaption());
    ShowGauge(m_gauge1, Transfer());
    // The byte count follows the data as it moves; a Message that begins after
    // it (the Exit) resets the gauge's maximum but leaves the count of the data.
    if (Transfer().progress != m_shownTransfer && Transfer().progress > 0) {
        // Only a changed, positive count updates the text, so a reset to 0 keeps the last data
        // size on show.
        m_shownTransfer = Transfer().progress;
        m_labelKB->setText(TransferText());
    }
    ShowGauge(m_gauge2, Steps());
    m_labelPocet->setText(StepsText());
    // Rows of requests the runner has already deleted disappear while the run goes on.
    followQueue();
}

void TFAkt::ProcessPendingEvents() {
    QCoreApplication::processEvents();
}

// ---- window events ----

void TFAkt::closeEvent(QCloseEvent* event) {
    // A close during a run, for example from the window frame while events are processed, is
    // ignored.
    if (m_running) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TFAkt::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_log->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A left click on a link is consumed here; any other press, or a click beside a link, goes
        // on to the text edit as usual.
        if (press->button() == Qt::LeftButton && openLinkAt(press->position().toPoint()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TFAkt::openLinkAt(const QPoint& viewportPos) {
    const QString href = m_log->anchorAt(viewportPos);
    // No anchor under the pointer means no link, and the click is handled normally.
    if (href.isEmpty())
        return false;
    // The link's whole text is selected, so the reader sees what was opened.
    const int position = m_log->cursorForPosition(viewportPos).position();
    const QTextBlock block = m_log->document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid() || fragment.charFormat().anchorHref() != href)
            continue;
        // The end is inclusive because a click on the last half of the last character maps to the
        // position just after it. A fragment at 10 of length 8 accepts positions 10 to 18.
        if (position < fragment.position() || position > fragment.position() + fragment.length())
            continue;
        QTextCursor selection(m_log->document());
        selection.setPosition(fragment.position());
        selection.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        m_log->setTextCursor(selection);
        break;
    }
    if (m_openUrl)
        m_openUrl(QUrl::fromUserInput(href));
    return true;
}

} // namespace synchro
