#pragma once

#include "accounts/RasData.h"
#include "widgets/WindowContext.h"

#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QToolBar;

namespace accounts {

// The dial-up window "Telefonické připojení": the machine's dial-up entries as
// large icons, the selected entry's device, number and dial parameters, and a
// log of what dialling and hanging up did. What is dialled and logged is
// decided by RasData; the window shows it and passes the user's input on.
class TfRAS : public QWidget {
    Q_OBJECT
public:
    explicit TfRAS(const widgets::WindowContext& context, QWidget* parent = nullptr);
    ~TfRAS() override;

    RasData& data() { return *m_data; }

    QToolBar* ToolBar() const { return m_toolBar; }
    QListWidget* ListView() const { return m_list; }
    QMenu* PopupMenu() const { return m_popup; }
    QLabel* LabelDevice() const { return m_device; }
    QLabel* LabelDeviceType() const { return m_deviceType; }
    QLabel* LabelPhone() const { return m_phone; }
    QLineEdit* EditUser() const { return m_user; }
    QLineEdit* EditPassword() const { return m_password; }
    QPlainTextEdit* Log() const { return m_log; }
    QAction* ActionDial() const { return m_dial; }
    QAction* ActionHangUp() const { return m_hangUp; }
    QAction* ActionSettings() const { return m_settings; }

    // The selected entry's name; empty with none.
    QString SelectedEntry() const;
    // Reads the active connections and the selected entry's details again.
    void ShowDetails();
    void Dial();
    void HangUp();
    void Settings();

private:
    QWidget* buildDetails();
    void buildActions();
    void appendLog(const QString& line);
    void updateActions();

    platform::UnavailableDialUp m_noDialUp;
    std::unique_ptr<RasData> m_data;
    QToolBar* m_toolBar = nullptr;
    QListWidget* m_list = nullptr;
    QMenu* m_popup = nullptr;
    QLabel* m_device = nullptr;
    QLabel* m_deviceType = nullptr;
    QLabel* m_phone = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QAction* m_dial = nullptr;
    QAction* m_hangUp = nullptr;
    QAction* m_settings = nullptr;
};

} // namespace accounts
