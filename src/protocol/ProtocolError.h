#pragma once

#include <QString>
#include <stdexcept>

namespace protocol {

// Every failure of the server protocol: transport, archive, XML and document reading.
class ProtocolError : public std::runtime_error {
public:
    explicit ProtocolError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The network itself failed: connection refused, host not found, connection broken.
// The session offers the dial-up fallback for these and only these.
class SocketError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

// The peer closed the connection before everything expected had arrived.
class ConnectionClosedError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

// Nothing arrived within the read timeout.
class ReadTimeoutError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

// The connection's deadline (the whole run's time limit) passed while it
// waited for the peer or read from it.
class DeadlineError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

// A block, archive or XML text that cannot be read: bad length, damaged archive,
// oversized entry, malformed XML.
class BlockError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

// A document field that does not hold what its form requires (a missing integer,
// a comma decimal, an invalid date, a root of another name).
class ConversionError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

} // namespace protocol
