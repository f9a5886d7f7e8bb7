#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;

namespace db {

class DataSource;

// Keeps detail queries in step with the current row of a master query without
// reloading them on every row change. A low-priority worker sleeps until the
// owner calls Wake (whenever the master's current row changes); it then asks
// the GUI thread for one comparison step after another, waiting for each, until
// a step finds nothing to do. A step reopens at most one detail, so a quick run
// of row changes costs little and the details follow once the user pauses.
//
// All dataset work happens on the GUI thread; the worker only waits. Create,
// use and stop the refresher on the GUI thread, and stop it (or destroy it)
// before the queries it watches are freed.
class ThreadRefreshQuery : public QObject {
    Q_OBJECT
public:
    // A reopened detail keeps its cursor on the row with the same value of the
    // detail data source's key field.
    ThreadRefreshQuery(db::DataSource* master, const QString& masterKeyField,
                       const QList<db::DataSource*>& details, const QString& detailParam,
                       QObject* parent = nullptr);
    ~ThreadRefreshQuery() override;

    // Resumes the worker when it sleeps; harmless when it is busy or stopped.
    void Wake();
    // At once: when the master is open, gives every detail the master's key and
    // reopens it.
    void RefreshAll();
    // Ends the worker, also while it sleeps or waits for a step; no step runs
    // after it returns. Idempotent.
    void Stop();

    // Sleeping: nothing asked of the GUI thread and no wake pending.
    bool IsSleeping() const;
    // A step was handed to the GUI thread and has not run yet.
    bool IsWaitingForStep() const;
    bool IsStopped() const;

private:
    void workerLoop();
    void postStep();
    void runStep();
    bool compareStep(); // true when a detail was reopened
    QVariant masterKey() const;
    void reopenDetail(db::DataSource* detail, const QVariant& key);

    db::DataSource* m_master;
    QString m_masterKeyField;
    QList<db::DataSource*> m_details;
    QString m_detailParam;

    // Shared with the worker, guarded by m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wakeup;
    bool m_stopped = false;
    bool m_wakeRequested = false;
    bool m_working = false;     // the worker is between a wake and its next sleep
    bool m_stepPending = false; // posted to the GUI thread, not run yet
    bool m_stepChanged = false;

    std::unique_ptr<QThread> m_worker;
};

} // namespace db
