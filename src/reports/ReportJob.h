#pragma once

// Report work on a thread of its own (the run of a report, a PDF written from
// its pages), so that the windows keep answering: its progress and its end
// arrive as signals on the thread that started it, and it can be stopped.

#include "PageSpool.h"
#include "Report.h"
#include "db/Database.h"

#include <QObject>
#include <QPagedPaintDevice>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace reports {

class ReportJob : public QObject {
    Q_OBJECT

public:
    // The work returns false when it stopped at `cancel`; an exception that
    // leaves it is a failure with the exception's text.
    using Work = std::function<bool(ReportJob& job, const std::atomic<bool>& cancel)>;

    explicit ReportJob(QObject* parent = nullptr);
    ~ReportJob() override; // stops the work and waits for its thread

    void start(Work work);
    void cancel();
    bool isRunning() const;

    // From the work's thread: progress is told on the starting thread.
    void tellProgress(int done, qint64 rows);
    // Called on the work's thread after each progress, before the work goes
    // on; tests hold the work here.
    void setWorkerHook(std::function<void(int done)> hook) { m_hook = std::move(hook); }

signals:
    void progress(int done, qint64 rows);
    void finished();
    void cancelled();
    void failed(const QString& message);

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
    std::function<void(int)> m_hook;
    int m_lastDone = -1;
};

// Runs a report page by page into the spool on a connection of its own, opened
// with `params` (those of the program's database); progress: pages and rows.
ReportJob* StartReportRun(Report report, const db::ConnectParams& params,
                          std::shared_ptr<PageSpool> spool, QObject* parent,
                          int blockRows = 0, std::function<void(int)> workerHook = {});

// Writes the spool's pages to a PDF file; progress: pages written.
ReportJob* StartPdfExport(std::shared_ptr<const PageSpool> spool, const QString& path,
                          QObject* parent);

// Draws the spool's pages on a paged device (a printer set up by its dialog),
// which must outlive the job; progress: pages drawn.
ReportJob* StartPrint(std::shared_ptr<const PageSpool> spool, QPagedPaintDevice* device,
                      QObject* parent);

} // namespace reports
