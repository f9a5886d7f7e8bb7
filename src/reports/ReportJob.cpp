/*
 * Runs report work on a thread owned by a ReportJob and passes its progress and end back through
 * queued calls, which run on the thread the job object belongs to. start wraps the work so that an
 * exception becomes failed with its text, a true result finished and a false one cancelled. The
 * work tells progress through tellProgress, which also calls the worker hook. The three Start
 * functions each build a job, give it work over a spool and start it at once.
 */
#include "ReportJob.h"

#include "ReportError.h"
#include "ReportStream.h"
#include "util/ErrorBoundary.h"

#include <QMetaObject>
#include <QPainter>
#include <QPointer>

namespace reports {

ReportJob::ReportJob(QObject* parent) : QObject(parent) {}

// Setting the flag first lets work that checks it stop early; the wait keeps the job alive while
// its thread still uses `this`.
ReportJob::~ReportJob() {
    m_cancel = true;
    if (m_thread)
        m_thread->wait();
}

void ReportJob::start(Work work) {
    // Cleared so that a job started again after a cancel does not stop at once.
    m_cancel = false;
    m_thread.reset(QThread::create([this, work = std::move(work)] {
        QString error;
        bool done = false;
        try {
            done = work(*this, m_cancel);
        } catch (const std::exception& e) {
            error = util::ErrorText(e);
        } catch (...) {
            error = QStringLiteral("Neočekávaná chyba.");
        }
        // The result is captured by value, so the queued call keeps nothing from the worker's
        // stack.
        QMetaObject::invokeMethod(
            this,
            [this, done, error] {
                if (!error.isEmpty())
                    emit failed(error);
                else if (done)
                    emit finished();
                else
                    emit cancelled();
            },
            Qt::QueuedConnection);
    }));
    m_thread->start();
}

void ReportJob::cancel() {
    m_cancel = true;
}

bool ReportJob::isRunning() const {
    return m_thread && m_thread->isRunning();
}

void ReportJob::tellProgress(int done, qint64 rows) {
    QMetaObject::invokeMethod(
        this, [this, done, rows] { emit progress(done, rows); }, Qt::QueuedConnection);
    // The hook runs only when `done` changes: progress (3, 120) then (3, 150) calls it once, for
    // 3.
    if (m_hook && done != m_lastDone)
        m_hook(done);
    m_lastDone = done;
}

ReportJob* StartReportRun(Report report, const db::ConnectParams& params,
                          std::shared_ptr<PageSpool> spool, QObject* parent, int blockRows,
                          std::function<void(int)> workerHook) {
    auto* job = new ReportJob(parent);
    job->setWorkerHook(std::move(workerHook));
    job->start([report = std::move(report), params, spool,
                blockRows](ReportJob& self, const std::atomic<bool>& cancel) {
        // A Database of its own, opened on the worker thread with the given parameters.
        db::Database database;
        database.open(params);
        ReportStream stream(report, spool);
        if (blockRows > 0)
            stream.setBlockRows(blockRows);
        stream.setProgress([&](int pages, qint64 rows) { self.tellProgress(pages, rows); });
        return stream.run(database, cancel);
    });
    return job;
}

ReportJob* StartPdfExport(std::shared_ptr<const PageSpool> spool, const QString& path,
                          QObject* parent) {
    auto* job = new ReportJob(parent);
    job->start([spool, path](ReportJob& self, const std::atomic<bool>& cancel) {
        // Pages stand in both counts, so the `rows` of progress equals the page number.
        return WritePdf(*spool, path, cancel,
                        [&](int page, int) { self.tellProgress(page, page); });
    });
    return job;
}

ReportJob* StartPrint(std::shared_ptr<const PageSpool> spool, QPagedPaintDevice* device,
                      QObject* parent) {
    auto* job = new ReportJob(parent);
    job->start([spool, device](ReportJob& self, const std::atomic<bool>& cancel) {
        QPainter painter(device);
        // A painter that is not active could not begin on the device; the report's title goes into
        // the error.
        if (!painter.isActive())
            throw ReportError(QStringLiteral("The report %1 cannot be printed.").arg(spool->title()));
        return PrintPages(*spool, *device, painter, cancel,
                          [&](int page, int) { self.tellProgress(page, page); });
    });
    return job;
}

} // namespace reports
