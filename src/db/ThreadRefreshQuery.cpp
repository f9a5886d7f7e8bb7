#include "db/ThreadRefreshQuery.h"

#include "util/UserMessages.h"
#include "db/DataSource.h"

#include <QThread>

namespace db {

namespace {

bool isNullKey(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

// Null equals only null; set values compare by value.
bool sameKey(const QVariant& a, const QVariant& b) {
    if (isNullKey(a) || isNullKey(b))
        return isNullKey(a) && isNullKey(b);
    return a == b;
}

} // namespace

ThreadRefreshQuery::ThreadRefreshQuery(db::DataSource* master, const QString& masterKeyField,
                                       const QList<db::DataSource*>& details,
                                       const QString& detailParam, QObject* parent)
    : QObject(parent), m_master(master), m_masterKeyField(masterKeyField), m_details(details),
      m_detailParam(detailParam) {
    m_worker.reset(QThread::create([this] { workerLoop(); }));
    m_worker->start(QThread::LowestPriority);
}

ThreadRefreshQuery::~ThreadRefreshQuery() {
    Stop();
}

void ThreadRefreshQuery::Wake() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_wakeRequested = true;
    }
    m_wakeup.notify_all();
}

void ThreadRefreshQuery::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_wakeup.notify_all();
    // The worker never waits for the GUI thread once m_stopped is set, so
    // joining it here cannot block on a step that this thread has yet to run.
    if (m_worker)
        m_worker->wait();
}

bool ThreadRefreshQuery::IsSleeping() const {
    std::lock_guard lock(m_mutex);
    return !m_stopped && !m_wakeRequested && !m_working;
}

bool ThreadRefreshQuery::IsWaitingForStep() const {
    std::lock_guard lock(m_mutex);
    return !m_stopped && m_stepPending;
}

bool ThreadRefreshQuery::IsStopped() const {
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

// ---- worker thread -------------------------------------------------------------

void ThreadRefreshQuery::workerLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_working = false;
        m_wakeup.wait(lock, [this] { return m_wakeRequested || m_stopped; });
        if (m_stopped)
            return;
        m_wakeRequested = false;
        m_working = true;
        do {
            m_stepPending = true;
            postStep();
            m_wakeup.wait(lock, [this] { return !m_stepPending || m_stopped; });
            if (m_stopped)
                return;
        } while (m_stepChanged);
    }
}

void ThreadRefreshQuery::postStep() {
    // Queued to this object, which lives on the GUI thread; if the object goes
    // away first, Qt drops the call with it.
    QMetaObject::invokeMethod(
        this, [this] { runStep(); }, Qt::QueuedConnection);
}

// ---- GUI thread ----------------------------------------------------------------

void ThreadRefreshQuery::runStep() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
    }
    bool changed = false;
    QString failure;
    try {
        changed = compareStep();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what()); // the worker sleeps until the next wake
    }
    {
        std::lock_guard lock(m_mutex);
        m_stepChanged = changed;
        m_stepPending = false;
    }
    m_wakeup.notify_all();
    if (!failure.isEmpty())
        util::userMessages().error(failure);
}

bool ThreadRefreshQuery::compareStep() {
    if (!m_master || !m_master->isOpen())
        return false;
    const QVariant key = masterKey();
    for (db::DataSource* detail : m_details) {
        db::Query* query = detail->query();
        if (!query)
            continue;
        // A query that was never prepared has no parameter value yet.
        const QVariant current =
            query->hasParam(m_detailParam) ? query->param(m_detailParam) : QVariant();
        if (!sameKey(current, key)) {
            reopenDetail(detail, key);
            return true;
        }
    }
    return false;
}

QVariant ThreadRefreshQuery::masterKey() const {
    const db::Query* query = m_master->query();
    if (query->currentRow() < 0)
        return QVariant();
    const QVariant key = query->value(m_masterKeyField);
    return isNullKey(key) ? QVariant() : key;
}

void ThreadRefreshQuery::reopenDetail(db::DataSource* detail, const QVariant& key) {
    detail->query()->setParam(m_detailParam, key);
    detail->reopen();
}

void ThreadRefreshQuery::RefreshAll() {
    if (!m_master || !m_master->isOpen())
        return;
    const QVariant key = masterKey();
    for (db::DataSource* detail : m_details) {
        if (detail->query())
            reopenDetail(detail, key);
    }
}

} // namespace db
