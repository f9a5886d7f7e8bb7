/*
 * Formats each log event as one timestamped line and writes it to the stream under a mutex,
 * flushing at once. request() only shapes a request's kind, caption, code and outcome into such a
 * line.
 */
#include "distributor/ServerLog.h"

#include <QDateTime>

namespace distributor {

void ServerLog::line(int session, const QString& login, const QString& text) {
    if (!m_stream)
        return;
    // Carriage returns and line feeds become blanks, so each event stays on one line.
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line =
        QStringLiteral("%1 #%2 %3: %4\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                 QString::number(session), login.isEmpty() ? QStringLiteral("-") : login, oneLine);
    const QByteArray bytes = line.toUtf8();
    // The formatting happens before the lock; only the write and the flush are serialised.
    std::lock_guard lock(m_mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_stream);
    std::fflush(m_stream);
}

void ServerLog::request(int session, const QString& login, qint32 kind, const QString& caption,
                        qint32 code, const QString& outcome) {
    line(session, login,
         QStringLiteral("request %1 \"%2\" -> %3 %4")
             .arg(QString::number(kind), caption, QString::number(code), outcome));
}

} // namespace distributor
