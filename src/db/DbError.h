#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// Every failure of the data layer. For errors raised by Firebird the text is the
// database's own message (as its client library formats it), the codes are its own.
class DbError : public std::runtime_error {
public:
    // The user's side of a lock conflict, put before the database's message.
    static QString lockConflictText() {
        return QStringLiteral("Záznam právě mění jiná stanice (konflikt zámků v databázi), změna "
                              "nebyla uložena. Zkuste to znovu za chvíli.");
    }

    explicit DbError(const QString& message, int sqlCode = 0, long gdsCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_sqlCode(sqlCode),
          m_gdsCode(gdsCode) {}

    const QString& message() const { return m_message; }
    int sqlCode() const { return m_sqlCode; }
    long gdsCode() const { return m_gdsCode; }

    // The connection to the database is gone (network, server shut down, the
    // attachment closed): nothing can be read until it is opened again.
    bool isConnectionLost() const {
        switch (m_gdsCode) {
        case 335544324L: // bad_db_handle: no open attachment
        case 335544528L: // shutdown
        case 335544648L: // conn_lost
        case 335544721L: // network_error
        case 335544726L: // net_read_err
        case 335544727L: // net_write_err
        case 335544741L: // lost_db_connection
        case 335544856L: // att_shutdown
            return true;
        default:
            return false;
        }
    }

    // Another connection holds a change of the same row that it has not
    // committed yet (transactions here never wait for it).
    bool isLockConflict() const {
        return m_gdsCode == 335544336L    // deadlock
               || m_gdsCode == 335544345L // lock_conflict
               || m_gdsCode == 335544451L; // update_conflict
    }

private:
    QString m_message;
    int m_sqlCode;
    long m_gdsCode;
};

} // namespace db
