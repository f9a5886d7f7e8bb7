#pragma once

// One readable line per event on standard error (or any stream a test gives):
// time, session number, login, what happened. Passwords and digests never get here.

#include <QString>
#include <cstdio>
#include <mutex>

namespace distributor {

class ServerLog {
public:
    explicit ServerLog(std::FILE* stream = stderr) : m_stream(stream) {}

    // "2025-03-01 10:20:30 #3 novak: <text>"; login "-" before a login.
    void line(int session, const QString& login, const QString& text);
    // A request: its kind, caption and what came of it.
    void request(int session, const QString& login, qint32 kind, const QString& caption,
                 qint32 code, const QString& outcome);

private:
    std::FILE* m_stream;
    std::mutex m_mutex; // sessions log from their own threads
};

} // namespace distributor
