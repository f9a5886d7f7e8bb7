// The communication window against the distributor's simulator on 127.0.0.1:
// its list mirrors the request queue, a run works the queue off and shows the
// session in the log, and the window cannot be closed or emptied under a run.

#include "sync/ui/FAkt.h"

#include "accounts/ui/FUsers.h"
#include "app/LoginPanel.h"
#include "app/Main.h"
#include "distributor/Server.h"
#include "protocol/RequestKinds.h"
#include "support/AppFixtures.h"
#include "support/MainFormLogin.h"
#include "support/QtPrinters.h"
#include "support/TestSettings.h"
#include "sync/Akce.h"
#include "sync/SessionFixture.h"
#include "widgets/ImageList.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using protocol::TIMessage;
using synchro::TFAkt;
namespace Request = protocol::Request;

// One line of the log as the reader sees it.
struct ShownLine {
    // Empty when the block had no bracketed stamp, which happens only for a first block that lacks
    // one.
    QString stamp; // "dd.mm.yy HH:MM:SS"
    QString text;
    QColor colour;
    bool bold = false;
};

// Walks the log's text blocks and skips empty ones. Each stamped block is split into stamp and
// text. A block without a stamp is appended, after a newline, to the previous line's text. Colour
// and weight come from the block's first fragment, so they reflect how the start of the line is
// formatted.
std::vector<ShownLine> shownLog(QTextEdit* log) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\[(\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d)\] (.*)$)"));
    std::vector<ShownLine> lines;
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty())
            continue;
        ShownLine line;
        const QRegularExpressionMatch match = pattern.match(block.text());
        // An unstamped block with nothing before it falls through and becomes its own entry, with
        // an empty stamp and the whole block as text.
        if (!match.hasMatch() && !lines.empty()) {
            // A text of several lines (a system error) goes on under its time stamp.
            lines.back().text += QLatin1Char('\n') + block.text();
            continue;
        }
        line.stamp = match.captured(1);
        line.text = match.hasMatch() ? match.captured(2) : block.text();
        const QTextCharFormat format = block.begin().fragment().charFormat();
        line.colour = format.foreground().color();
        line.bold = format.fontWeight() >= QFont::Bold;
        lines.push_back(line);
    }
    return lines;
}

// Returns the first line whose text matches exactly, or null. The pointer points into `lines` and
// stays valid only while that vector is alive and unchanged.
const ShownLine* findLine(const std::vector<ShownLine>& lines, const QString& text) {
    for (const ShownLine& line : lines)
        if (line.text == text)
            return &line;
    return nullptr;
}

QStringList rowTexts(QTreeWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0);
    return texts;
}

// The shape of the application's override cursor; -1 without one.
int currentCursor() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : -1;
}

// Compared with exact `QColor` equality against the log's formats, so every component must match.
const QColor White(255, 255, 255);
const QColor Yellow(255, 255, 0);
const QColor Aqua(0, 255, 255);
const QColor Orange(255, 128, 64);
const QColor Red(255, 0, 0);

class FAktTest : public synctest::SessionTest {
protected:
    // Connects the window context to the fixture's own objects. `runCommand` only records the
    // command name and reports success, so hang-up and dial-up requests can be checked without
    // running anything.
    FAktTest() {
        util::setUserMessages(&messages);
        windowContext.database = database.get();
        windowContext.user = &user;
        windowContext.actionQueue = &queue;
        windowContext.changes = &notifications;
        windowContext.dialUp = &dialUp;
        windowContext.runCommand = [this](const QString& command) {
            commands << command;
            return true;
        };
        windowContext.userUpdateStored = [this] { ++userUpdates; };
    }
    // The window goes first, while the recording sink is still registered, so anything it reports
    // during teardown still has a receiver.
    ~FAktTest() override {
        window.reset();
        util::setUserMessages(nullptr);
    }

    synchro::SessionSettings settings() {
        synchro::SessionSettings s;
        s.clientId = synctest::ClientId;
        s.fileVersion = QStringLiteral("9.0.0.0");
        s.readTimeoutMs = 60000; // a broken server fails the test, not hangs it
        s.vault = vault;
        return s;
    }

    // Assigning a new window destroys any previous one. The loop in the deletion test relies on
    // this to start each case fresh. `processEvents` lets show-related events settle before the
    // assertions.
    TFAkt& open() {
        window = std::make_unique<TFAkt>(windowContext, nullptr, settings());
        window->resize(900, 700);
        window->show();
        QApplication::processEvents();
        return *window;
    }

    void queueRequest(qint32 kind, const QString& text, const QStringList& lines = {}) {
        // The `lines` are the request's parameter lines, empty by default.
        queue.Add(std::make_unique<TIMessage>(kind, lines, text));
    }
    // The statistics and invoices requests as the main window queues them before
    // their first download.
    void queueStatisticsAndInvoices() {
        queueRequest(Request::Statistics, QStringLiteral("Akt. statistik"),
                     {QStringLiteral("datum=null")});
        queueRequest(Request::Invoices, QStringLiteral("Akt. faktur"),
                     {QStringLiteral("datum=null")});
    }

    synchro::TAkce queue;
    widgets::WindowContext windowContext;
    QStringList commands;
    int userUpdates = 0;
    std::unique_ptr<TFAkt> window;
};

// Checks the window's fixed look, and that every action stays disabled while the queue is empty.
TEST_F(FAktTest, LayoutCaptionsColoursAndSizes) {
    TFAkt& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Komunikace"));
    EXPECT_EQ(w.property("helpContext").toInt(), 311);
    EXPECT_EQ(w.ActionRun()->text(), QStringLiteral("Spuštění komunikace"));
    EXPECT_TRUE(w.ToolBar()->actions().contains(w.ActionRun()));
    EXPECT_EQ(w.RunButton()->text(), QStringLiteral("Spuštění komunikace"));
    // The run button must be taller than a default push button.
    EXPECT_GT(w.RunButton()->minimumHeight(), QPushButton().sizeHint().height());

    const std::vector<std::pair<const char*, QString>> labels = {
        {"LabelFronta", QStringLiteral("Fronta událostí")},
        {"LabelPrubeh", QStringLiteral("Průběh:")},
        {"LabelPrenos", QStringLiteral("Přenos")},
        {"LabelZpracovani", QStringLiteral("Zpracování")},
        {"PanelLog", QStringLiteral(" Logovací/info okno")},
        {"LabelKB", QStringLiteral("0/0 kB")},
        {"LabelPocet", QStringLiteral("0/0")},
    };
    // Each label is looked up by object name and must exist, carry the exact text (note the
    // leading space on the log caption) and be visible.
    for (const auto& [name, text] : labels) {
        auto* label = w.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), text) << name;
        EXPECT_TRUE(label->isVisible()) << name;
    }
    EXPECT_TRUE(w.LabelAkce()->font().bold());

    EXPECT_EQ(w.ListViewAkce()->columnCount(), 1);
    EXPECT_EQ(w.ListViewAkce()->headerItem()->text(0), QStringLiteral("Akce"));
    EXPECT_EQ(w.ListViewAkce()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(w.ListViewAkce()->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(w.ListViewAkce()->actions().contains(w.ActionDelAkce()));
    EXPECT_EQ(w.ActionDelAkce()->text(), QStringLiteral("Smazat akci"));

    // The two gauges are told apart by the colour in their style sheets.
    EXPECT_TRUE(w.Gauge1()->styleSheet().contains(QStringLiteral("#008000")));
    EXPECT_TRUE(w.Gauge2()->styleSheet().contains(QStringLiteral("#800000")));

    QTextEdit* log = w.MemoLog();
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(log->palette().color(QPalette::Base), QColor(55, 55, 55));
    EXPECT_EQ(log->palette().color(QPalette::Text), White);
    EXPECT_EQ(log->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(log->font().pixelSize(), 12);

    // Widths of the first three status panels, checked one by one.
    const int widths[3] = {180, 200, 50};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.StatusPanel(i)->width(), widths[i]) << i;
    // Nothing queued: nothing to run, nothing to delete.
    EXPECT_FALSE(w.ActionRun()->isEnabled());
    EXPECT_FALSE(w.RunButton()->isEnabled());
    EXPECT_FALSE(w.ActionDelAkce()->isEnabled());
}

TEST_F(FAktTest, ListMirrorsTheQueueWithItsIconsAndIsRebuiltOnActivation) {
    queueRequest(Request::Statistics, QStringLiteral("Akt. statistik"));
    queueRequest(Request::OrderSend, QStringLiteral("Odeslání objednávky č.7"));
    queueRequest(Request::OrderComplete, QStringLiteral("Potvrzení objednávky č.7"));
    queueRequest(Request::Invoices, QStringLiteral("Akt. faktur"));
    TFAkt& w = open();
    ASSERT_EQ(rowTexts(w.ListViewAkce()), queue.Texts());
    // `cacheKey` identifies the shared cached pixmap, so equal keys mean the very same image.
    // Order requests get the order icon; the other kinds get the action icon.
    const qint64 action = widgets::SmallImage(widgets::ImgAction).cacheKey();
    const qint64 order = widgets::SmallImage(widgets::ImgOrder).cacheKey();
    const qint64 icons[] = {action, order, order, action};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.ListViewAkce()->topLevelItem(i)->icon(0).cacheKey(), icons[i]) << i;
    EXPECT_TRUE(w.ActionRun()->isEnabled());

    // Queued by another window while this one is open: shown when it is activated.
    queueRequest(Request::Discounts, QStringLiteral("Akt. rabatů"));
    // A request queued from elsewhere does not appear while the window just sits there.
    EXPECT_EQ(w.ListViewAkce()->topLevelItemCount(), 4);
    QEvent deactivate(QEvent::WindowDeactivate); // another window was active meanwhile
    QApplication::sendEvent(&w, &deactivate);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
    EXPECT_EQ(rowTexts(w.ListViewAkce()), queue.Texts());

    // As a child window of the frame, activation comes through its sub-window.
    window.reset();
    QMdiArea area;
    auto* child = new TFAkt(windowContext, nullptr, settings());
    QMdiSubWindow* sub = area.addSubWindow(child);
    QMdiSubWindow* other = area.addSubWindow(new QWidget);
    area.resize(800, 600);
    area.show();
    sub->show();
    other->show();
    area.setActiveSubWindow(other);
    // Deleting the first entry and adding the user update leaves five entries: order send, order
    // complete, invoices, discounts, user data. The fifth row is therefore the user update, with
    // the action icon.
    queue.Delete(0);
    queueRequest(Request::UserData, QStringLiteral("Akt. uživatele"));
    // Activating the sub-window is what rebuilds the child's list.
    area.setActiveSubWindow(sub);
    EXPECT_EQ(rowTexts(child->ListViewAkce()), queue.Texts());
    EXPECT_EQ(child->ListViewAkce()->topLevelItem(4)->icon(0).cacheKey(), action);
}

TEST_F(FAktTest, ARunWorksOffTheQueueAndShowsTheSessionInTheLog) {
    startServer();
    queueStatisticsAndInvoices();
    TFAkt& w = open();
    // The list checks below require the first line to be the server greeting, which proves this
    // earlier line was cleared.
    w.LogLine(QStringLiteral("Z minulého spuštění")); // each session starts a fresh log
    w.RunButton()->click();

    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(w.ListViewAkce()->topLevelItemCount(), 0);
    EXPECT_FALSE(w.Running());
    // Run stays disabled afterwards because the queue is now empty.
    EXPECT_FALSE(w.ActionRun()->isEnabled());
    EXPECT_EQ(w.LabelAkce()->text(), QStringLiteral("Hotovo."));
    // After the logout the program's hang-up command offers to end the dial-up.
    EXPECT_EQ(commands, QStringList{QStringLiteral("ActionHangUpModem")});
    EXPECT_GT(
        testsupport::Scalar(
            *database, QStringLiteral("select count(*) from STAT_OBRAT where USER_REMOTE_ID = 1"))
            .toInt(),
        0);

    // Only stamped lines remain as entries, since continuation blocks are merged, and each stamp
    // must parse in the two-digit-year format.
    const std::vector<ShownLine> lines = shownLog(w.MemoLog());
    ASSERT_FALSE(lines.empty());
    for (const ShownLine& line : lines)
        EXPECT_TRUE(
            QDateTime::fromString(line.stamp, QStringLiteral("dd.MM.yy HH:mm:ss")).isValid())
            << line.text.toStdString();
    struct Expected {
        QString text;
        QColor colour;
        bool bold;
    };
    // Each expected line must appear with its colour and weight. Their order is not checked, apart
    // from the first and last lines below.
    const Expected expected[] = {
        {QStringLiteral("VITRANT distributor server ready"), White, false},
        {QStringLiteral("Vítejte na serveru distributora VITRANT."), White, false},
        {QStringLiteral("Welcome ") + synctest::DisplayName, White, true},
        {QStringLiteral("Server distributora VITRANT (simulátor)."), Yellow, false},
        {QStringLiteral("Objednávky přijaté do 14:00 expedujeme týž pracovní den."), Aqua, false},
        {QStringLiteral("Exit"), White, true},
    };
    for (const Expected& e : expected) {
        const ShownLine* line = findLine(lines, e.text);
        ASSERT_NE(line, nullptr) << e.text.toStdString();
        EXPECT_EQ(line->colour, e.colour) << e.text.toStdString();
        EXPECT_EQ(line->bold, e.bold) << e.text.toStdString();
    }
    EXPECT_EQ(lines.front().text, expected[0].text);
    EXPECT_EQ(lines.back().text, QStringLiteral("Exit"));

    // The data counter reads as done/total kB, and done may stop short of the total.
    const QRegularExpressionMatch kb =
        QRegularExpression(QStringLiteral(R"(^(\d+)/(\d+) kB$)")).match(w.LabelKB()->text());
    ASSERT_TRUE(kb.hasMatch()) << w.LabelKB()->text().toStdString();
    // The count of the last data document, as far as it had come.
    EXPECT_LE(kb.captured(1).toInt(), kb.captured(2).toInt());
    EXPECT_GT(kb.captured(2).toInt(), 0);
    const QRegularExpressionMatch steps =
        QRegularExpression(QStringLiteral(R"(^(\d+)/(\d+)$)")).match(w.LabelPocet()->text());
    ASSERT_TRUE(steps.hasMatch()) << w.LabelPocet()->text().toStdString();
    // Both step counts are equal at the end, and the second gauge stands at that count.
    EXPECT_EQ(steps.captured(1), steps.captured(2));
    EXPECT_EQ(w.Gauge2()->value(), steps.captured(1).toInt());
    EXPECT_FALSE(w.StatusPanel(1)->text().isEmpty());
}

TEST_F(FAktTest, ARefusedLoginIsShownOnceAndTheQueueStays) {
    startServer();
    // The wrong password makes the server refuse the login.
    setAccount(server->port(), synctest::Login, QStringLiteral("zluty kun"));
    queueStatisticsAndInvoices();
    TFAkt& w = open();
    w.RunButton()->click();

    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Error);
    EXPECT_TRUE(messages.shown()[0].text.startsWith(QStringLiteral("Došlo k chybě!\r")))
        << messages.shown()[0].text.toStdString();
    // `section` with index 1 takes everything after the first carriage return, which is the
    // server's own text, so the test can find that text in the log.
    const QString serverText = messages.shown()[0].text.section(QLatin1Char('\r'), 1);
    const std::vector<ShownLine> lines = shownLog(w.MemoLog());
    const ShownLine* refused = findLine(lines, serverText);
    ASSERT_NE(refused, nullptr) << serverText.toStdString();
    // The refusal is logged in orange as well as shown in the message box.
    EXPECT_EQ(refused->colour, Orange);

    const QStringList kept{QStringLiteral("Akt. statistik"), QStringLiteral("Akt. faktur")};
    EXPECT_EQ(queue.Texts(), kept);
    EXPECT_EQ(rowTexts(w.ListViewAkce()), kept);
    EXPECT_EQ(w.LabelAkce()->text(), QStringLiteral("Nedokončeno, požadavky zůstaly ve frontě."));
    EXPECT_FALSE(w.Running());
    // Run becomes enabled again because requests are still queued.
    EXPECT_TRUE(w.ActionRun()->isEnabled());
}

// Every message of a run shows the normal cursor; the busy cursor is back for
// the rest of the run once the message has closed, and gone after the run.
TEST_F(FAktTest, MessagesOfARunShowTheNormalCursor) {
    // Records the override cursor at the moment each message is shown, before passing the message
    // on to the normal recorder.
    struct CursorMessages : util::RecordingUserMessages {
        Answer show(Icon icon, const QString& text, Buttons buttons) override {
            cursors << currentCursor();
            return RecordingUserMessages::show(icon, text, buttons);
        }
        QList<int> cursors;
    } cursorMessages;
    // -2 differs from both a cursor shape and the -1 of "no cursor", so a hang-up that never
    // happened can be told apart.
    int cursorAtLogout = -2;
    windowContext.runCommand = [&](const QString& command) {
        if (command == QStringLiteral("ActionHangUpModem"))
            cursorAtLogout = currentCursor();
        return true;
    };
    util::setUserMessages(&cursorMessages);

    distributor::Options options = synctest::SimulatorOptions();
    QString error;
    // The parsed spec goes into the options before the server starts, so the server answers with a
    // scripted refusal.
    ASSERT_TRUE(distributor::ParseFaults(QStringLiteral("refuse:30:412:Faktury nejsou."),
                                         &options.faults, &error));
    startServer(options);
    // A kind without a handler is reported during the run; the refusal at its end.
    // (A kind this program version does not know, as a queue of an older or a
    // newer version may hold.)
    queueRequest(99, QStringLiteral("Neznámý požadavek"));
    queueStatisticsAndInvoices();
    TFAkt& w = open();
    w.RunButton()->click();

    // Two messages: one for the kind without a handler, and one for the refusal.
    ASSERT_EQ(cursorMessages.shown().size(), 2u) << cursorMessages.texts().join('|').toStdString();
    EXPECT_EQ(cursorMessages.cursors, (QList<int>{Qt::ArrowCursor, Qt::ArrowCursor}));
    EXPECT_EQ(cursorAtLogout, int(Qt::WaitCursor));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Switches the global sink back before the local recorder goes out of scope, so no dangling
    // pointer remains before fixture teardown.
    util::setUserMessages(&messages);
}

TEST_F(FAktTest, AnUnreachableServerOffersTheDialUpConnections) {
    setAccount(synctest::ClosedPort(), synctest::Login, synctest::Password);
    // With dial-up available, the window asks for the dial-up command instead of showing an error
    // box.
    dialUp.available = true;
    queueRequest(Request::Statistics, QStringLiteral("Akt. statistik"),
                 {QStringLiteral("datum=null")});
    TFAkt& w = open();
    w.RunButton()->click();

    EXPECT_EQ(commands, QStringList{QStringLiteral("ActionRAS")});
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(queue.Texts(), QStringList{QStringLiteral("Akt. statistik")});
    const std::vector<ShownLine> lines = shownLog(w.MemoLog());
    // The immediately invoked lambda joins the line texts, so the failure output lists what the
    // log actually held.
    ASSERT_EQ(lines.size(), 2u) << [&] {
        QStringList texts;
        for (const ShownLine& line : lines)
            texts << line.text;
        return texts.join(QLatin1Char('|')).toStdString();
    }();
    EXPECT_TRUE(lines[0].text.startsWith(QStringLiteral("CHYBA: ")));
    EXPECT_EQ(lines[0].colour, Red);
    EXPECT_EQ(lines[1].text, QStringLiteral("Nelze navázat spojení, zkuste vytočit připojení..."));
    EXPECT_EQ(lines[1].colour, White);
    EXPECT_TRUE(lines[1].bold);
    EXPECT_EQ(w.LabelAkce()->text(), QStringLiteral("Nedokončeno, požadavky zůstaly ve frontě."));
    // Never connected: nothing to hang up.
    EXPECT_FALSE(commands.contains(QStringLiteral("ActionHangUpModem")));
}

TEST_F(FAktTest, DuringARunTheWindowCannotBeClosedNorTheQueueChanged) {
    startServer();
    queueStatisticsAndInvoices();
    QMdiArea area;
    auto* w = new TFAkt(windowContext, nullptr, settings());
    QMdiSubWindow* sub = area.addSubWindow(w);
    // Delete-on-close means that any close the window accepts would destroy it, which makes a
    // refused close visible below.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    area.resize(900, 700);
    area.show();
    sub->show();
    // Selecting a row enables Delete before the run starts, so its disabled state during the run
    // comes from the run itself.
    w->ListViewAkce()->setCurrentItem(w->ListViewAkce()->topLevelItem(1));
    ASSERT_TRUE(w->ActionDelAkce()->isEnabled());

    // Each field starts at the opposite of its expected value, so if the timer lambda never runs,
    // every check fails.
    struct During {
        bool seen = false;
        bool running = false;
        bool windowClosed = true;
        bool subWindowClosed = true;
        bool deleteEnabled = true;
        bool runEnabled = true;
        QStringList queuedAfterDelete;
    } during;
    // Runs at the first moment the run lets the window process its events.
    QTimer::singleShot(0, w, [&] {
        during.seen = true;
        during.running = w->Running();
        during.windowClosed = w->close();
        during.subWindowClosed = sub->close();
        during.deleteEnabled = w->ActionDelAkce()->isEnabled();
        during.runEnabled = w->ActionRun()->isEnabled() || w->RunButton()->isEnabled();
        w->ActionDelAkce()->trigger();
        // Both requests are still queued afterwards, so neither the delete nor this nested call
        // removed anything.
        w->Run(); // a second run does not start inside the first
        during.queuedAfterDelete = queue.Texts();
    });
    w->RunButton()->click();

    ASSERT_TRUE(during.seen);
    EXPECT_TRUE(during.running);
    EXPECT_FALSE(during.windowClosed);
    EXPECT_FALSE(during.subWindowClosed);
    EXPECT_FALSE(during.deleteEnabled);
    EXPECT_FALSE(during.runEnabled);
    EXPECT_EQ(during.queuedAfterDelete,
              (QStringList{QStringLiteral("Akt. statistik"), QStringLiteral("Akt. faktur")}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(queue.Count(), 0);
    ASSERT_TRUE(sub->isVisible());

    // After the run the window closes as any other.
    QPointer<QMdiSubWindow> guard(sub);
    EXPECT_TRUE(sub->close());
    // Delete-on-close schedules a deferred delete, which happens only once the posted events are
    // processed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FAktTest, DeletingTheSelectedRequestRemovesItFromListAndQueue) {
    const QStringList captions{QStringLiteral("Akt. statistik"),
                               QStringLiteral("Odeslání objednávky č.3"),
                               QStringLiteral("Potvrzení objednávky č.3")};
    struct Case {
        int row;
        QStringList left;
    };
    // Row deleted and captions left. In all three cases, row 1 of what remains is an order
    // request: complete, complete, and send.
    const Case cases[] = {
        {1, {captions[0], captions[2]}},
        {0, {captions[1], captions[2]}},
        {2, {captions[0], captions[1]}},
    };
    for (const Case& c : cases) {
        queue.Clear();
        queueRequest(Request::Statistics, captions[0]);
        queueRequest(Request::OrderSend, captions[1]);
        queueRequest(Request::OrderComplete, captions[2]);
        // Each pass gets a fresh window over a queue that has been rebuilt.
        TFAkt& w = open();
        EXPECT_FALSE(w.ActionDelAkce()->isEnabled()); // nothing selected
        w.ListViewAkce()->setCurrentItem(w.ListViewAkce()->topLevelItem(c.row));
        ASSERT_TRUE(w.ActionDelAkce()->isEnabled());
        w.ActionDelAkce()->trigger();
        EXPECT_EQ(queue.Texts(), c.left) << c.row;
        EXPECT_EQ(rowTexts(w.ListViewAkce()), c.left) << c.row;
        const qint64 icon = w.ListViewAkce()->topLevelItem(1)->icon(0).cacheKey();
        EXPECT_EQ(icon, widgets::SmallImage(widgets::ImgOrder).cacheKey()) << c.row;
    }
}

TEST_F(FAktTest, AddressesInTheLogOpenOnALeftClick) {
    TFAkt& w = open();
    QList<QUrl> opened;
    // The opener replaces the real URL handling, so clicks only record URLs.
    w.SetUrlOpener([&](const QUrl& url) { opened << url; });
    w.LogLine(
        QStringLiteral("Novinky na www.example.cz/novinky a ceník na https://example.com/c?r=1."),
        synchro::LogKind::ServerInfo);
    QApplication::processEvents();

    QTextEdit* log = w.MemoLog();
    QStringList hrefs;
    int secondLink = -1;
    // Walks the first block's fragments. `secondLink` ends up at the position of the last anchor,
    // which is the second link.
    for (QTextBlock::iterator it = log->document()->begin().begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.isAnchor()) {
            hrefs << format.anchorHref();
            secondLink = it.fragment().position();
            EXPECT_EQ(format.foreground().color(), Yellow);
        }
    }
    // The bare host name gains an http scheme, and the sentence's final full stop is left outside
    // the second link.
    EXPECT_EQ(hrefs, (QStringList{QStringLiteral("http://www.example.cz/novinky"),
                                  QStringLiteral("https://example.com/c?r=1")}));
    // A local file named by the server is plain text, never something to open.
    w.LogLine(QStringLiteral("Soubor file:///etc/passwd"));
    // Checks every fragment of the newest block for a file URL: none may be an anchor.
    for (QTextBlock::iterator it = log->document()->lastBlock().begin(); !it.atEnd(); ++it)
        EXPECT_FALSE(it.fragment().charFormat().isAnchor());

    // Clicks two pixels right of the cursor rectangle's centre, so the point falls on the
    // character after `position`, and follows with a matching release.
    auto press = [&](int position, Qt::MouseButton button) {
        QTextCursor cursor(log->document());
        cursor.setPosition(position);
        const QPoint at = log->cursorRect(cursor).center() + QPoint(2, 0);
        QMouseEvent event(QEvent::MouseButtonPress, at, log->viewport()->mapToGlobal(at), button,
                          button, Qt::NoModifier);
        QApplication::sendEvent(log->viewport(), &event);
        QMouseEvent release(QEvent::MouseButtonRelease, at, log->viewport()->mapToGlobal(at),
                            button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(log->viewport(), &release);
    };
    // Three characters into the link: a right click there, and a left click on the time stamp,
    // must open nothing.
    press(secondLink + 3, Qt::RightButton);
    press(2, Qt::LeftButton); // the time stamp is no link
    EXPECT_TRUE(opened.isEmpty());
    press(secondLink + 3, Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/c?r=1"))});
    // A left click opens exactly the link under it and also selects that link's whole text.
    EXPECT_EQ(log->textCursor().selectedText(), QStringLiteral("https://example.com/c?r=1"));
}

// The window as the program opens it: through the main window's commands.
class FAktInMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings and the secret vault both live in the temporary folder, so nothing touches the
        // user's real configuration.
        testsupport::KeepSettingsIn(settingsDir.path());
        // The accounts window reads the program's secret vault from here.
        qputenv("XDG_CONFIG_HOME", settingsDir.path().toUtf8());
        util::setUserMessages(&messages);
        file = folder.path(QStringLiteral("OFF.fbd"));
        // `setup` stays open so that tests can prepare rows, and is closed in `start` before the
        // main window opens the same file.
        setup = testsupport::openSchemaDatabase(file);
    }
    void TearDown() override {
        form.reset();
        util::setUserMessages(nullptr);
    }

    app::TMainForm& start() {
        setup.reset();
        app::StartOptions options;
        options.dialUp = &dialUp;
        options.arguments = {file};
        // The ini path names a file in the temporary folder that the fixture never creates.
        options.iniPath = folder.path(QStringLiteral("none.ini"));
        form = std::make_unique<app::TMainForm>(options);
        return *form;
    }
    void trigger(const char* name) {
        // Refreshes the actions' enabled states first, so the trigger acts on the current session
        // state.
        form->UpdateActions();
        form->action(QString::fromLatin1(name))->trigger();
    }
    // Null when no window named Transfer is open, or when it is not a `TFAkt`.
    TFAkt* communication() const {
        return qobject_cast<TFAkt*>(form->Windows().FindOpen(QStringLiteral("Transfer")));
    }

    QTemporaryDir settingsDir;
    testsupport::TempFolder folder;
    QString file;
    std::unique_ptr<db::Database> setup;
    util::RecordingUserMessages messages;
    synctest::FakeDialUp dialUp;
    std::unique_ptr<app::TMainForm> form;
};

TEST_F(FAktInMainWindowTest, TheFirstRunOpensItWithTheUserUpdate) {
    app::TMainForm& main = start(); // the default account was never downloaded
    main.show();
    QApplication::processEvents();
    // An account that was never downloaded queues the user update by itself, and only that
    // request.
    EXPECT_EQ(main.ActionQueue().Texts(), QStringList{QStringLiteral("Akt. uživatele")});
    TFAkt* akt = communication();
    ASSERT_NE(akt, nullptr);
    EXPECT_EQ(akt->windowTitle(), QStringLiteral("Komunikace"));
    EXPECT_EQ(rowTexts(akt->ListViewAkce()), QStringList{QStringLiteral("Akt. uživatele")});
    // The accounts window came after it, to be in front.
    ASSERT_NE(main.MdiArea()->activeSubWindow(), nullptr);
    EXPECT_NE(main.MdiArea()->activeSubWindow()->widget(), akt);
    EXPECT_NE(main.Windows().FindOpen(QStringLiteral("Users")), nullptr);

    // What the user update reports through the window reaches the session state.
    static_cast<synchro::HandlerContext*>(akt)->UserUpdateStored();
    EXPECT_EQ(main.sessionState(), accounts::SessionState::FirstRunFinished);
}

TEST_F(FAktInMainWindowTest, RequestsQueuedWhileItIsOpenAppearAtOnce) {
    // Marking the first update as done keeps the forced user update out of the queue.
    testsupport::SetFirstAkt(*setup, 1, 1);
    testsupport::AddLocalUser(*setup, 1, QStringLiteral("jana"), QStringLiteral("heslo"),
                              QStringLiteral("Jana"));
    app::TMainForm& main = start();
    main.show();
    QApplication::processEvents();
    testsupport::LogIn(main);
    ASSERT_TRUE(main.UserInfo().Logged);
    trigger("ActionAktStats");
    TFAkt* akt = communication();
    ASSERT_NE(akt, nullptr);
    EXPECT_EQ(rowTexts(akt->ListViewAkce()), QStringList{QStringLiteral("Akt. statistik")});
    EXPECT_EQ(main.MdiArea()->activeSubWindow()->widget(), akt);
    // The first action opens the window maximised and active.
    EXPECT_TRUE(akt->parentWidget()->isMaximized());

    trigger("ActionFaktury");
    // The second action reuses the open window, and its list grows at once, with no reactivation.
    EXPECT_EQ(communication(), akt);
    EXPECT_EQ(rowTexts(akt->ListViewAkce()),
              (QStringList{QStringLiteral("Akt. statistik"), QStringLiteral("Akt. faktur")}));
    EXPECT_EQ(main.Context().dialUp, &dialUp);
}

// A new customer's first day: the account entered in the accounts window, the
// mandatory user update run, the program started again, a login, and "Vše".
TEST_F(FAktInMainWindowTest, AFirstRunThroughTheWindowsFillsEveryTable) {
    distributor::Options options = synctest::SimulatorOptions();
    // 40 demo goods, which the catalog count at the end must match exactly.
    options.demoGoods = 40;
    std::FILE* serverLog = std::tmpfile();
    distributor::Server server(options, serverLog);
    server.start();
    testsupport::AddLocalUser(*setup, 1, QStringLiteral("jana"), QStringLiteral("heslo"),
                              QStringLiteral("Jana"));

    app::TMainForm& first = start();
    first.show();
    QApplication::processEvents();
    ASSERT_EQ(messages.shown().size(), 1u); // the welcome of a first run
    messages.clear();
    auto* users =
        qobject_cast<accounts::TFUsers*>(first.Windows().FindOpen(QStringLiteral("Users")));
    ASSERT_NE(users, nullptr);
    // Selects the field, then sends one key press per character, so the typed text replaces
    // whatever the field held.
    const auto typeInto = [](QLineEdit* edit, const QString& text) {
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : text) {
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &down);
        }
    };
    typeInto(users->RemoteEdit(QStringLiteral("LOGIN")), synctest::Login);
    typeInto(users->RemoteEdit(QStringLiteral("HESLO")), synctest::Password);
    typeInto(users->RemoteEdit(QStringLiteral("REMOTE_SERVER")), QStringLiteral("127.0.0.1"));
    typeInto(users->RemoteEdit(QStringLiteral("REMOTE_PORT")), QString::number(server.port()));
    // Posting the account must not raise any message; the communication window is already open
    // from the first run.
    users->RunDataSetCommand(QStringLiteral("DataSetPost"));
    ASSERT_TRUE(messages.shown().empty()) << messages.texts().join(QLatin1Char('|')).toStdString();

    TFAkt* akt = communication();
    ASSERT_NE(akt, nullptr);
    akt->Run();
    EXPECT_TRUE(first.ActionQueue().Texts().isEmpty());
    EXPECT_EQ(first.sessionState(), accounts::SessionState::FirstRunFinished);
    EXPECT_TRUE(messages.texts().contains(QString::fromUtf8(
        "Aktualizaci uživatele proběhla úspěšně. Nyní se musíte znovu přihlásit nebo spustit "
        "program.")))
        << messages.texts().join(QLatin1Char('|')).toStdString();

    // As the message asks, the login follows at once, in front of the windows.
    ASSERT_FALSE(first.LoginBox()->isHidden());
    // Whatever widget lies under the login box's centre must be the box itself or one of its
    // children, so no window covers it.
    const QWidget* inFront =
        first.MdiArea()->viewport()->childAt(first.LoginBox()->geometry().center());
    EXPECT_TRUE(inFront == first.LoginBox() || first.LoginBox()->isAncestorOf(inFront));
    testsupport::LogIn(first);
    ASSERT_TRUE(first.UserInfo().Logged);
    EXPECT_EQ(first.sessionState(), accounts::SessionState::Normal);
    EXPECT_TRUE(first.LoginBox()->isHidden());

    // A restart finds the account ready as well.
    form.reset();
    messages.clear();
    app::TMainForm& main = start();
    main.show();
    QApplication::processEvents();
    testsupport::LogIn(main);
    ASSERT_TRUE(main.UserInfo().Logged);
    trigger("ActionAktAll");
    akt = communication();
    ASSERT_NE(akt, nullptr);
    akt->Run();
    EXPECT_TRUE(main.ActionQueue().Texts().isEmpty())
        << main.ActionQueue().Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // The form is closed and the server stopped, so a fresh connection reads the final state of
    // the file.
    form.reset();
    server.stop();
    std::fclose(serverLog);

    db::Database check;
    check.open(testsupport::embedded(file));
    const auto count = [&](const char* sql) {
        return testsupport::Scalar(check, QString::fromLatin1(sql)).toInt();
    };
    EXPECT_EQ(count("select count(*) from ZBOZI"), 40);
    EXPECT_GT(count("select count(*) from CENIK where USER_REMOTE_ID = 1"), 0);
    EXPECT_GT(count("select count(*) from STAT_OBRAT where USER_REMOTE_ID = 1"), 0);
    EXPECT_GT(count("select count(*) from FAKTURA"), 0);
    EXPECT_GT(count("select count(*) from R_RABAT"), 0);
    EXPECT_GT(count("select count(*) from EVID_POL"), 0);
    EXPECT_EQ(
        testsupport::Scalar(check, QStringLiteral("select NAZEV from USER_REMOTE where ID = 1"))
            .toString(),
        synctest::DisplayName);
    // Catalog, categories, statistics and invoices keep the server's date of
    // their data for the next request; every kind has its local date.
    EXPECT_EQ(
        count("select count(*) from AKTUALIZACE where ID_UR = 1 and ID_CIS_AKT in (1, 3, 4, 7) "
              "and DATUM_REMOTE is not null"),
        4);
    // All seven update kinds of user 1 have a local date.
    EXPECT_EQ(count("select count(*) from AKTUALIZACE where ID_UR = 1 and DATUM_LOCAL is not null"),
              7);
}

// Ending the program in the middle of a run would pull the database from under
// the running handler: the main window stays, without asking anything.
TEST_F(FAktInMainWindowTest, TheProgramDoesNotEndDuringARun) {
    distributor::Options options = synctest::SimulatorOptions();
    std::FILE* serverLog = std::tmpfile();
    distributor::Server server(options, serverLog);
    server.start();
    testsupport::SetFirstAkt(*setup, 1, 1);
    testsupport::AddLocalUser(*setup, 1, QStringLiteral("jana"), QStringLiteral("heslo"),
                              QStringLiteral("Jana"));
    // The account is written straight into the database so that no first-run update is needed; the
    // password is stored through its own call.
    testsupport::Exec(*setup,
                      QStringLiteral("update USER_REMOTE set LOGIN = '%1', "
                                     "REMOTE_SERVER = '127.0.0.1', REMOTE_PORT = %2 where ID = 1")
                          .arg(synctest::Login)
                          .arg(server.port()));
    {
        db::Transaction transaction(*setup);
        db::TransactionScope scope(transaction);
        accounts::StoreRemotePassword(transaction, 1, synctest::Password);
    }
    app::TMainForm& main = start();
    main.show();
    QApplication::processEvents();
    testsupport::LogIn(main);
    ASSERT_TRUE(main.UserInfo().Logged);
    trigger("ActionAktStats");
    TFAkt* akt = communication();
    ASSERT_NE(akt, nullptr);

    bool seen = false;
    bool closed = true;
    // Runs while the run processes its events: it records that a run is in progress, then tries to
    // end the program.
    QTimer::singleShot(0, akt, [&] {
        seen = akt->Running();
        closed = main.close();
    });
    akt->Run();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(messages.shown().empty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(main.ActionQueue().Texts().isEmpty()); // the run went on to its end

    // Afterwards the usual question decides.
    messages.queueAnswers({util::UserMessages::Answer::No});
    EXPECT_FALSE(main.close());
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("Přejete si ukončit aplikaci?")});
    form.reset();
    server.stop();
    std::fclose(serverLog);
}

} // namespace
