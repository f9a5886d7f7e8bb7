#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace reports {

// The progress of report work on its thread (its pages being made, printed or
// written to a file): what goes on, the pages and rows so far, and "Storno",
// which stops the work. Not modal: the windows go on answering meanwhile.
class ReportProgress : public QDialog {
    Q_OBJECT

public:
    // `task`: what goes on ("Příprava sestavy Ceník").
    ReportProgress(const QString& caption, const QString& task, QWidget* parent = nullptr);

    // Rows < 0: the work counts pages only.
    void setProgress(int pages, qint64 rows);
    QString pagesText() const;
    QString rowsText() const;
    QPushButton* cancelButton() const { return m_cancel; }
    // The work ended: the dialog closes (closing it otherwise asks to stop).
    void finish();

signals:
    void cancelRequested();

protected:
    void reject() override; // Esc and the window's close button stop the work too

private:
    QLabel* m_pages = nullptr;
    QLabel* m_rows = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_countsRows = true;
    bool m_finished = false;
};

} // namespace reports
