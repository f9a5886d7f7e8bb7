#pragma once

#include "accounts/UsersData.h"
#include "widgets/WindowContext.h"

#include <QHash>
#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QLineEdit;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace widgets {
class DBGrid;
}

namespace accounts {

// The user accounts window: the remote accounts with their login data and the
// data the user update downloaded, and below them the local users of the
// current account. It only shows and binds; what is written and refused is
// decided by UsersData.
class TFUsers : public QWidget {
    Q_OBJECT
public:
    static constexpr int MinPartHeight = 100;

    explicit TFUsers(const widgets::WindowContext& context, QWidget* parent = nullptr,
                     platform::SecretVault vault = platform::SecretVault());
    ~TFUsers() override;

    UsersData& data() { return *m_data; }

    widgets::DBGrid* RxDBGridRemote() const { return m_gridRemote; }
    widgets::DBGrid* RxDBGridLocal() const { return m_gridLocal; }
    QSplitter* Splitter() const { return m_splitter; }
    QTabWidget* PageControl() const { return m_tabs; }
    QToolBar* ToolBar() const { return m_toolBar; }
    // The edit bound to a field of the accounts ("R") or the local users ("L").
    QLineEdit* RemoteEdit(const QString& fieldName) const;
    QLineEdit* LocalEdit(const QString& fieldName) const;
    QCheckBox* CheckBoxNeevidovat() const { return m_neevidovat; }
    // The account's "encrypted connection" flag (SIFROVANI).
    QCheckBox* CheckBoxSifrovani() const { return m_sifrovani; }

    // The data source of the part that has the focus (the accounts when
    // neither has): the toolbar's commands act on it.
    db::DataSource* FocusedSource() const;
    // The shared dataset command of that name on the focused part; errors go
    // to the user.
    void RunDataSetCommand(const QString& command);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildRemotePart();
    QWidget* buildLocalPart();
    void buildToolBar();
    void updateActions();
    void remoteClosed();

    widgets::WindowContext m_context;
    std::unique_ptr<UsersData> m_data;
    QToolBar* m_toolBar = nullptr;
    QHash<QString, QAction*> m_actions;
    QSplitter* m_splitter = nullptr;
    QWidget* m_remotePart = nullptr;
    QWidget* m_localPart = nullptr;
    widgets::DBGrid* m_gridRemote = nullptr;
    widgets::DBGrid* m_gridLocal = nullptr;
    QTabWidget* m_tabs = nullptr;
    QCheckBox* m_neevidovat = nullptr;
    QCheckBox* m_sifrovani = nullptr;
    QHash<QString, QLineEdit*> m_remoteEdits;
    QHash<QString, QLineEdit*> m_localEdits;
    bool m_reopenQueued = false;
    bool m_closing = false;
};

} // namespace accounts
