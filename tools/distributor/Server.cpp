/*
 * Runs the listening server. The constructor prepares the shared Distributor, the session settings
 * and an optional TLS context, then starts listening. serve() loops accepting connections and
 * gives each a Session on a worker thread of its own. A worker sets its shared flag when its
 * session ends, and after each poll the accept loop joins and drops such workers. stop() raises
 * the stop flag, joins the accept thread, closes the listener and then joins the workers left.
 */
#include "distributor/Server.h"

#include "protocol/ProtocolError.h"

namespace distributor {

namespace {
// How often the accept loop looks whether it is to stop.
constexpr int AcceptPollMs = 50;
} // namespace

Server::Server(const Options& options, std::FILE* logStream)
    : m_options(options), m_log(logStream),
      m_distributor(m_options), m_settings{options.clientId, FaultPlan(options.faults), nullptr} {
    if (!m_options.tlsCertificate.isEmpty())
        m_settings.tls = std::make_shared<protocol::TlsServerContext>(m_options.tlsCertificate,
                                                                      m_options.tlsKey);
    m_listener.listen(m_options.bindAddress, m_options.port);
}

Server::~Server() {
    stop();
}

QString Server::address() const {
    return QStringLiteral("%1:%2").arg(m_options.bindAddress, QString::number(port()));
}

void Server::serve() {
    while (!m_stopping) {
        std::unique_ptr<protocol::TcpConnection> connection;
        try {
            // The poll timeout bounds each wait, so m_stopping is looked at again even when no
            // client comes.
            connection = m_listener.accept(AcceptPollMs);
        } catch (const protocol::ProtocolError& error) {
            m_log.line(0, QString(), QStringLiteral("accept failed: ") + error.message());
            continue;
        }
        reapFinished();
        if (!connection)
            continue;
        // The flag is shared between the worker lambda and m_workers, so a worker reports its end
        // without touching the list that reapFinished walks.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        auto session = std::make_shared<Session>(m_distributor, m_settings, m_log,
                                                 std::move(connection), ++m_sessionCount);
        m_workers.push_back(Worker{std::thread([session, finished] {
                                       session->run();
                                       *finished = true;
                                   }),
                                   finished});
    }
}

void Server::start() {
    m_acceptThread = std::thread([this] { serve(); });
}

void Server::stop() {
    m_stopping = true;
    // The accept thread is joined before the workers, so no new worker is added while they are
    // being joined.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    m_listener.close();
    for (Worker& worker : m_workers)
        worker.thread.join();
    m_workers.clear();
}

void Server::reapFinished() {
    for (auto worker = m_workers.begin(); worker != m_workers.end();) {
        if (*worker->finished) {
            worker->thread.join();
            worker = m_workers.erase(worker);
        } else {
            ++worker;
        }
    }
}

} // namespace distributor
