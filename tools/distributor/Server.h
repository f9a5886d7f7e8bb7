#pragma once

// The listening server: accepts sessions and runs each on a thread of its own.

#include "distributor/Distributor.h"
#include "distributor/Options.h"
#include "distributor/ServerLog.h"
#include "distributor/Session.h"
#include "protocol/TcpConnection.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace distributor {

class Server {
public:
    // Builds the data (throws std::runtime_error) and listens (throws SocketError).
    Server(const Options& options, std::FILE* logStream = stderr);
    ~Server(); // stops

    int port() const { return m_listener.port(); }
    QString address() const;

    // Accepts sessions until stop(); blocks.
    void serve();
    // serve() on a thread of its own.
    void start();
    // Stops accepting and waits for the running sessions to end (their clients leave).
    void stop();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void reapFinished();

    Options m_options;
    ServerLog m_log;
    Distributor m_distributor;
    SessionSettings m_settings;
    protocol::TcpListener m_listener;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    std::list<Worker> m_workers;
    int m_sessionCount = 0;
};

} // namespace distributor
