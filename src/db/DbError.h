#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// Every failure of the data layer. For errors raised by Firebird the text is the
// database's own message (as its client library formats it), the codes are its own.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int sqlCode = 0, long gdsCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_sqlCode(sqlCode),
          m_gdsCode(gdsCode) {}

    const QString& message() const { return m_message; }
    int sqlCode() const { return m_sqlCode; }
    long gdsCode() const { return m_gdsCode; }

private:
    QString m_message;
    int m_sqlCode;
    long m_gdsCode;
};

} // namespace db
