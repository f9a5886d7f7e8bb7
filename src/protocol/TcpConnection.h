#pragma once

// Blocking TCP connection of the server protocol, on POSIX sockets with poll timeouts.
// The client opens one with connect(); the server side adopts accepted sockets from
// TcpListener. Both ends read and write the same way.

#include "protocol/TlsChannel.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <functional>
#include <memory>

struct sockaddr;

namespace protocol {

// Notifications that let a window repaint while a transfer blocks.
struct TransferEvents {
    std::function<void(const QString& text)> status; // connecting, connected, disconnected
    std::function<void(qint64 total)> workBegin;     // a block of total bytes starts
    std::function<void(qint64 count)> work;          // count bytes of it are done
    std::function<void()> workEnd;
    // Called about every IdleSliceMs while the connection waits for the peer
    // (connecting, waiting for data or for room to send) and while a received
    // document is unpacked; lets a window repaint during a long silence.
    std::function<void()> idle;
};

class TcpConnection {
public:
    static constexpr int DefaultReadTimeoutMs = 600000;
    // How long a wait runs without calling the idle notification.
    static constexpr int IdleSliceMs = 50;
    static constexpr int DefaultBufferSize = 512;
    static constexpr int DefaultMaxLineLength = 16384;
    // The largest document a catalog update brings (100 000 goods with pictures) is
    // about 207 MB of XML text; the limit leaves room for more than twice that.
    static constexpr qint64 DefaultMaxEntrySize = qint64(512) << 20;
    // The archive of an entry at that limit even when stored uncompressed: the entry,
    // the stored blocks' few bytes per 64 KiB, and the archive's headers.
    static constexpr qint64 DefaultMaxBlockSize =
        DefaultMaxEntrySize + (DefaultMaxEntrySize >> 10) + (qint64(1) << 20);

    TcpConnection() = default;
    // Takes ownership of a connected socket (the server's side of a session).
    explicit TcpConnection(int connectedSocket);
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    void setHost(const QString& host) { m_host = host; }
    void setPort(int port) { m_port = port; }
    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    // Read timeout in milliseconds; also bounds how long a write may wait for the peer.
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    int readTimeout() const { return m_readTimeoutMs; }
    void setRecvBufferSize(int bytes) { m_recvBufferSize = bytes > 0 ? bytes : 1; }
    int recvBufferSize() const { return m_recvBufferSize; }
    void setSendBufferSize(int bytes) { m_sendBufferSize = bytes > 0 ? bytes : 1; }
    int sendBufferSize() const { return m_sendBufferSize; }
    // A point in time after which the connection neither waits for the peer nor
    // reads from it: waits are cut short at it, and a read or a wait at or after
    // it fails with DeadlineError (a connect with a SocketError: it timed out).
    // Bounds a whole session however slowly the peer trickles its bytes.
    using Clock = std::chrono::steady_clock;
    void setDeadline(std::optional<Clock::time_point> deadline) { m_deadline = deadline; }
    std::optional<Clock::time_point> deadline() const { return m_deadline; }
    bool deadlinePassed() const { return m_deadline && Clock::now() >= *m_deadline; }
    void setMaxLineLength(int bytes) { m_maxLineLength = bytes; }
    // Limits for blocks read from the peer, checked before anything is allocated:
    // the archive length of the prefix, and the size its entry inflates to.
    void setMaxBlockSize(qint64 bytes) { m_maxBlockSize = bytes; }
    qint64 maxBlockSize() const { return m_maxBlockSize; }
    void setMaxEntrySize(qint64 bytes) { m_maxEntrySize = bytes; }
    qint64 maxEntrySize() const { return m_maxEntrySize; }

    // With settings, connect() goes on to TLS and accepts only a server whose
    // certificate they trust; none: plain TCP.
    void setTls(std::optional<TlsClientSettings> settings) { m_tlsSettings = std::move(settings); }
    bool encrypted() const { return m_tls != nullptr; }
    // "TLSv1.3" and the like while encrypted; empty otherwise.
    QString tlsProtocol() const;

    // Resolves host, connects (no time limit of its own). Throws SocketError;
    // with TLS also TlsError, and then nothing was sent and the connection is
    // closed.
    void connect();
    // The server's side: the TLS handshake over an adopted socket, in the
    // read timeout. Throws TlsError (or a timeout); the connection stays open.
    void startServerTls(const TlsServerContext& context);
    void disconnect();
    bool connected() const { return m_socket >= 0; }
    // The peer has closed its end (nothing is read; data waiting to be read
    // means it has not).
    bool peerClosed() const;

    // One line up to LF; a CR before the LF is dropped. Longer than the maximum
    // line length: ProtocolError.
    QByteArray readLn();
    // Exactly count bytes into dest, in chunks of at most the receive buffer size,
    // reporting work after each chunk.
    void readExact(char* dest, qint64 count);
    QByteArray readBytes(qint64 count);
    // A 4-byte big-endian signed integer.
    qint32 readInt32();

    // Writes go straight to the socket unless a write buffer is open; then they
    // collect until closeWriteBuffer() sends them together.
    void write(const char* data, qint64 size);
    void write(const QByteArray& data) { write(data.constData(), data.size()); }
    void writeLn(const QByteArray& line); // line followed by CR LF
    void writeInt32(qint32 value);
    void openWriteBuffer();
    void closeWriteBuffer();  // sends what was collected
    void cancelWriteBuffer(); // drops it
    bool writeBufferOpen() const { return m_writeBufferOpen; }

    // Progress of a transfer of total bytes: between beginWork and endWork every
    // chunk read or written advances the count (clipped to the total).
    void beginWork(qint64 total);
    void endWork();

    bool isMessageTransfer() const { return m_isMessageTransfer; }
    void setIsMessageTransfer(bool value) { m_isMessageTransfer = value; }

    TransferEvents& events() { return m_events; }
    // Calls the idle notification when one is set.
    void idle();

private:
    void sendAll(const char* data, qint64 size);
    qint64 receiveSome(char* dest, qint64 max); // waits with the read timeout
    void waitFor(short pollEvents);
    // Polls the socket for the events; in idle slices when an idle notification
    // is set. timeoutMs < 0: no limit. Returns poll's result over the whole wait.
    int pollSliced(int socket, short pollEvents, int timeoutMs);
    // Connects the socket; 0 or the error number.
    int connectSocket(int socket, const ::sockaddr* address, unsigned addressLength);
    void requireOpen() const;
    void requireBeforeDeadline() const;
    // The wait in milliseconds cut short at the deadline (-1: no limit).
    int untilDeadline(int timeoutMs) const;
    void status(const QString& text);
    // Runs the handshake of m_tls to its end.
    void finishHandshake();
    void waitForTls(TlsChannel::Wait wait);

    int m_socket = -1;
    std::optional<TlsClientSettings> m_tlsSettings;
    std::unique_ptr<TlsChannel> m_tls;
    QString m_host;
    int m_port = 8000;
    int m_readTimeoutMs = DefaultReadTimeoutMs;
    std::optional<Clock::time_point> m_deadline;
    int m_recvBufferSize = DefaultBufferSize;
    int m_sendBufferSize = DefaultBufferSize;
    int m_maxLineLength = DefaultMaxLineLength;
    qint64 m_maxBlockSize = DefaultMaxBlockSize;
    qint64 m_maxEntrySize = DefaultMaxEntrySize;
    QByteArray m_input; // received and not yet consumed by readLn
    QByteArray m_writeBuffer;
    bool m_writeBufferOpen = false;
    bool m_isMessageTransfer = false;
    void advanceWork(qint64 bytes);

    bool m_inWork = false;
    qint64 m_workTotal = 0;
    qint64 m_workDone = 0;
    TransferEvents m_events;
};

// The server side: listens on an address and hands out accepted connections.
class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Port 0 picks a free port; port() tells which. Throws SocketError.
    void listen(const QString& bindAddress, int port);
    int port() const { return m_port; }
    bool listening() const { return m_socket >= 0; }
    // Waits up to timeoutMs (-1: forever) for a connection; null on timeout.
    std::unique_ptr<TcpConnection> accept(int timeoutMs = -1);
    void close();

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace protocol
