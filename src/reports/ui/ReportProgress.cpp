/*
 * Shows a non-modal progress dialog for report work: a task line, page and row counts, and a
 * cancel button. Callers feed it through setProgress and end it with finish. Until finish is
 * called, every way of closing the dialog (the button, Esc, the title bar) only emits
 * cancelRequested, and the dialog stays open until the work has stopped.
 */
#include "ReportProgress.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

ReportProgress::ReportProgress(const QString& caption, const QString& task, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    setObjectName(QStringLiteral("ReportProgress"));
    auto* layout = new QVBoxLayout(this);
    auto* what = new QLabel(task, this);
    what->setObjectName(QStringLiteral("Task"));
    layout->addWidget(what);
    auto* form = new QFormLayout;
    m_pages = new QLabel(QStringLiteral("0"), this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    m_rows = new QLabel(QStringLiteral("0"), this);
    m_rows->setObjectName(QStringLiteral("Rows"));
    form->addRow(QStringLiteral("Stránky:"), m_pages);
    form->addRow(QStringLiteral("Řádky:"), m_rows);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("Storno"));
    connect(buttons, &QDialogButtonBox::rejected, this, &ReportProgress::reject);
    layout->addWidget(buttons);
    // The width is measured in characters, so it scales with the font.
    setMinimumWidth(fontMetrics().averageCharWidth() * 48);
}

void ReportProgress::setProgress(int pages, qint64 rows) {
    m_pages->setText(QString::number(pages));
    // A negative row count turns the row label into a dash. m_countsRows makes the dash be written
    // only once, while later non-negative counts still show numbers.
    if (rows >= 0) {
        m_rows->setText(QString::number(rows));
    } else if (m_countsRows) {
        m_countsRows = false;
        m_rows->setText(QStringLiteral("–"));
    }
}

QString ReportProgress::pagesText() const {
    return m_pages->text();
}

QString ReportProgress::rowsText() const {
    return m_rows->text();
}

void ReportProgress::finish() {
    // m_finished must be set before close(). QDialog's close event calls reject(), which would
    // otherwise just ask for cancellation again and leave the dialog open.
    m_finished = true;
    close();
}

void ReportProgress::reject() {
    if (m_finished) {
        QDialog::reject();
        return;
    }
    // The button is disabled so the stop request is sent once. The dialog stays until the work
    // reports that it has ended and finish() is called.
    m_cancel->setEnabled(false);
    emit cancelRequested();
}

} // namespace reports
