#pragma once

#include "platform/DialUp.h"
#include "sync/HandlerContext.h"
#include "sync/ServerSession.h"
#include "widgets/WindowContext.h"

#include <QUrl>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTextEdit;
class QToolBar;
class QTreeWidget;

namespace protocol {
class TIMessage;
}

namespace synchro {

class TAkce;

// The communication window: the queue of requests for the server, the progress
// of a run and the session log. A run opens one server session, works off the
// queue with the program's request handlers and closes the session; the window
// is the handlers' context, so everything they report appears here while the
// socket blocks the user-interface thread.
class TFAkt : public QWidget, public HandlerContext {
    Q_OBJECT
public:
    // The session settings of this installation: the client identification of
    // the INI file and the program's secret vault.
    static SessionSettings ProgramSessionSettings();
    static constexpr int HelpContext = 311;

    explicit TFAkt(const widgets::WindowContext& context, QWidget* parent = nullptr,
                   SessionSettings settings = ProgramSessionSettings());
    ~TFAkt() override;

    // Runs the queue in one server session, as the run button does. Nothing
    // happens while a run is in progress or when the queue is empty.
    void Run();
    bool Running() const { return m_running; }
    // Whether the window may close now: never while a run is in progress. The
    // main window asks every child before it ends the program.
    Q_INVOKABLE bool CanClose() const { return !m_running; }

    // Removes the request of a row from the list and from the queue.
    void DeleteAction(int index);

    // How a link of the log is opened (the desktop's default handler unless
    // replaced).
    void SetUrlOpener(std::function<void(const QUrl&)> opener) { m_openUrl = std::move(opener); }

    // HandlerContext
    void LogLine(const QString& text, LogKind kind = LogKind::Normal,
                 LogStyle style = LogStyle::Plain) override;
    void ClearLog() override;
    void TransferStatus(const QString& text) override;
    void OpenDialUp() override;
    void HangUpDialUp() override;
    void UserUpdateStored() override;
    OrderEntryLink* OrderWindow() override;
    void OpenWithDesktop(const QString& path) override;
    util::UserMessages& Messages() override;
    db::Database& Database() override;
    const accounts::TLoginUserInfo& User() const override;
    util::ChangeNotifications& Notifications() override;

    // Controls, by the names the window gives them.
    QToolBar* ToolBar() const { return m_toolBar; }
    QAction* ActionRun() const { return m_actionRun; }
    QAction* ActionDelAkce() const { return m_actionDelAkce; }
    QTreeWidget* ListViewAkce() const { return m_list; }
    QLabel* LabelAkce() const { return m_labelAkce; }
    QProgressBar* Gauge1() const { return m_gauge1; }
    QLabel* LabelKB() const { return m_labelKB; }
    QProgressBar* Gauge2() const { return m_gauge2; }
    QLabel* LabelPocet() const { return m_labelPocet; }
    QPushButton* RunButton() const { return m_runButton; }
    QTextEdit* MemoLog() const { return m_log; }
    QStatusBar* StatusBar() const { return m_statusBar; }
    QLabel* StatusPanel(int index) const { return m_statusPanels[index]; }

public slots:
    // Rebuilds the list from the queue; on every activation and when requests
    // were just queued.
    void FormActivate();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ProgressChanged() override;
    void ProcessPendingEvents() override;

private:
    void buildLayout();
    void updateActions();
    // Rebuilds the list only when it no longer mirrors the queue (a handled
    // request was deleted by the run).
    void followQueue();
    bool listMirrorsQueue() const;
    void appendLogText(const QString& text, const QColor& colour, bool bold);
    bool openLinkAt(const QPoint& viewportPos);
    TAkce& queue() const;

    widgets::WindowContext m_context;
    SessionSettings m_settings;
    platform::UnavailableDialUp m_noDialUp;
    std::function<void(const QUrl&)> m_openUrl;
    bool m_running = false;
    qint64 m_shownTransfer = 0; // the byte count LabelKB shows

    QToolBar* m_toolBar = nullptr;
    QAction* m_actionRun = nullptr;
    QAction* m_actionDelAkce = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_labelAkce = nullptr;
    QProgressBar* m_gauge1 = nullptr;
    QLabel* m_labelKB = nullptr;
    QProgressBar* m_gauge2 = nullptr;
    QLabel* m_labelPocet = nullptr;
    QPushButton* m_runButton = nullptr;
    QTextEdit* m_log = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_statusPanels[3] = {};
};

} // namespace synchro
