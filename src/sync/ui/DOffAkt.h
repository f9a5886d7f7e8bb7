#pragma once

#include "sync/OfflineUpdate.h"
#include "widgets/WindowContext.h"

#include <QDialog>
#include <functional>

class QFileDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace synchro {

// "Offline aktualizace": the catalog copied from another database file of the
// same schema. The user picks the file, sees its catalog date beside the local
// one and starts the copy; a source that is not newer is refused at once.
class TDOffAkt : public QDialog {
    Q_OBJECT
public:
    explicit TDOffAkt(const widgets::WindowContext& context, QWidget* parent = nullptr);
    ~TDOffAkt() override;

    // How the source file is chosen (the file dialog unless replaced); an empty
    // text when the user cancelled.
    void SetFileChooser(std::function<QString()> choose) { m_chooseFile = std::move(choose); }

    // The browse button: chooses the file and opens it as the source.
    void ChooseSource();
    // The start button: copies the catalog from the open source.
    void StartUpdate();

    QLineEdit* PathField() const { return m_path; }
    QLabel* SourceDateLabel() const { return m_sourceDate; }
    QLabel* LocalDateLabel() const { return m_localDate; }
    QProgressBar* Progress() const { return m_progress; }
    QPushButton* StartButton() const { return m_start; }

    // The program's file dialog for a source database, and how it is set up.
    static QString ChooseSourceFile(QWidget* parent);
    static void SetUpSourceFileDialog(QFileDialog& dialog);

    // Not while the copy runs: the dialog stays until it has ended.
    void reject() override;

private:
    void showLocalDate();
    void updateState();

    OfflineUpdate m_update;
    bool m_running = false;
    std::function<QString()> m_chooseFile;
    QLineEdit* m_path = nullptr;
    QToolButton* m_browse = nullptr;
    QLabel* m_sourceDate = nullptr;
    QLabel* m_localDate = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_back = nullptr;
};

} // namespace synchro
