/*
 * Carries the protocol's lines, big-endian integers and raw bytes over a POSIX TCP socket,
 * optionally through a TLS channel, for the connecting client and for the listener side. Every
 * read and write ends in receiveSome or sendAll, which try non-blocking calls first and otherwise
 * wait in waitFor. That wait is cut to the session deadline and, when an idle callback is set,
 * split into short slices that call it. Bytes read past a line end stay in m_input and are used
 * first by exact-length reads. Writes can be collected and sent as one flush, and each byte moved
 * feeds the progress callbacks between beginWork and endWork.
 */
#include "protocol/TcpConnection.h"

#include "protocol/ProtocolError.h"

#include <QtEndian>

#include <algorithm>
#include <chrono>

#include <arpa/inet.h>
#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace protocol {

namespace {

// The system's error in words the user reads (the system's own texts are
// English here); the number is kept for whoever looks further.
QString systemErrorText(int error) {
    QString text;
    switch (error) {
    case ECONNREFUSED: text = QStringLiteral("Server spojení odmítl (na zadaném portu nic neběží)"); break;
    case ETIMEDOUT: text = QStringLiteral("Server neodpověděl včas"); break;
    case EHOSTUNREACH: text = QStringLiteral("Server není dosažitelný"); break;
    case ENETUNREACH: text = QStringLiteral("Síť není dostupná"); break;
    case ENETDOWN: text = QStringLiteral("Síť nefunguje"); break;
    case ECONNRESET: text = QStringLiteral("Server spojení přerušil"); break;
    case ECONNABORTED: text = QStringLiteral("Spojení bylo přerušeno"); break;
    case EPIPE: text = QStringLiteral("Server spojení uzavřel"); break;
    case EADDRNOTAVAIL: text = QStringLiteral("Adresa serveru není platná"); break;
    default:
        text = QStringLiteral("Chyba sítě (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
        break;
    }
    // The errno is appended whichever branch chose the text, so an unlisted error carries both the
    // system's text and its number.
    return QStringLiteral("%1, chyba č. %2.").arg(text).arg(error);
}

[[noreturn]] void throwSocketError(int error) {
    throw SocketError(systemErrorText(error));
}

// Repeats the poll only when a signal interrupted it; a retry restarts the full timeout, not the
// part left. The result is poll's own: positive when ready, 0 on timeout, negative with errno set
// on any other failure.
int pollRetrying(pollfd* fds, int timeoutMs) {
    for (;;) {
        int ready = ::poll(fds, 1, timeoutMs);
        if (ready >= 0 || errno != EINTR)
            return ready;
    }
}

} // namespace

// Takes ownership of an already connected descriptor, which the destructor closes;
// TcpListener::accept builds one per accepted client.
TcpConnection::TcpConnection(int connectedSocket) : m_socket(connectedSocket) {}

TcpConnection::~TcpConnection() {
    // The TLS channel goes before the descriptor it was built on is closed.
    m_tls.reset();
    if (m_socket >= 0)
        ::close(m_socket);
}

// Both notifications are optional; with none set, status and idle do nothing.
void TcpConnection::status(const QString& text) {
    if (m_events.status)
        m_events.status(text);
}

void TcpConnection::idle() {
    if (m_events.idle)
        m_events.idle();
}

// A negative timeoutMs means no limit of its own, so with a deadline the time left is used, capped
// to int. Example: timeoutMs 30000 with 1200.3 ms left gives 1201, and a passed deadline gives 0.
int TcpConnection::untilDeadline(int timeoutMs) const {
    if (!m_deadline)
        return timeoutMs;
    // Rounded up: a wait cut short at the deadline ends at or after it.
    const qint64 left = std::max<qint64>(
        0, std::chrono::ceil<std::chrono::milliseconds>(*m_deadline - Clock::now()).count());
    if (timeoutMs < 0 || left < timeoutMs)
        return int(std::min<qint64>(left, INT32_MAX));
    return timeoutMs;
}

// Called before each wait and each read attempt, so a slow peer cannot keep a session alive past
// its limit.
void TcpConnection::requireBeforeDeadline() const {
    if (deadlinePassed())
        throw DeadlineError(QStringLiteral("The time limit of the session has passed."));
}

// Without an idle callback this is a single poll. With one, it polls in slices of at most
// IdleSliceMs and calls idle after each empty slice, until the events arrive or the total limit
// runs out. A 0 result means the time ran out.
int TcpConnection::pollSliced(int socket, short pollEvents, int timeoutMs) {
    timeoutMs = untilDeadline(timeoutMs);
    pollfd fd{socket, pollEvents, 0};
    if (!m_events.idle)
        return pollRetrying(&fd, timeoutMs);
    // The limit counts the whole silence, however many slices it takes.
    using Clock = std::chrono::steady_clock;
    // For a negative timeout this point is never read: the slices go on until the socket is ready.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int slice = IdleSliceMs;
        if (timeoutMs >= 0) {
            // Rounded up, so that the wait does not end before its limit.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return 0;
            slice = int(std::min<qint64>(left, IdleSliceMs));
        }
        const int ready = pollRetrying(&fd, slice);
        if (ready != 0)
            return ready;
        // An exception from idle leaves the wait at once; connect catches it to release its socket
        // before rethrowing.
        idle();
    }
}

void TcpConnection::requireOpen() const {
    if (m_socket < 0)
        throw SocketError(QStringLiteral("Spojení se serverem není otevřené."));
}

// Returns 0 or the errno of the failure instead of throwing for a network error; only the idle
// callback can throw out of here.
int TcpConnection::connectSocket(int fd, const sockaddr* address, unsigned addressLength) {
    // Without an idle notification the connect simply blocks.
    if (!m_events.idle) {
        int result;
        do {
            result = ::connect(fd, address, addressLength);
        } while (result != 0 && errno == EINTR);
        // errno is read right after the failing connect, before another call can change it.
        return result == 0 ? 0 : errno;
    }
    // With one, the connect runs in the background and the wait goes in slices;
    // the outcome is the same error the blocking connect would give.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (::connect(fd, address, addressLength) != 0) {
        error = errno;
        // An interrupted non-blocking connect keeps going in the background, so EINTR is waited
        // out like EINPROGRESS.
        if (error == EINPROGRESS || error == EINTR) {
            // -1 lets the wait run until the socket turns writable or the session deadline cuts
            // it.
            const int ready = pollSliced(fd, POLLOUT, -1);
            if (ready < 0) {
                error = errno;
            } else if (ready == 0) {
                error = ETIMEDOUT; // only the deadline ends this wait
            } else {
                // Writability only says the attempt finished; SO_ERROR gives its result, 0 on
                // success.
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
            }
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    // The descriptor's original flags were restored just above on every path, success or failure.
    return error;
}

// Tries each resolved address in order until one connects. The error reported is that of the last
// failed address: an IPv6 refusal followed by an IPv4 timeout reports the timeout. With TLS
// settings, the handshake must finish before connect returns.
void TcpConnection::connect() {
    // An open connection is closed first, so connect also serves to reconnect.
    if (m_socket >= 0)
        disconnect();
    status(QStringLiteral("Hledám server %1...").arg(m_host));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray host = m_host.toUtf8();
    const QByteArray service = QByteArray::number(m_port);
    int rc = ::getaddrinfo(host.constData(), service.constData(), &hints, &found);
    // Resolver failures also become SocketError; the two commonest causes get their own words, and
    // the rest use gai_strerror's text.
    if (rc != 0 || !found) {
        throw SocketError(QStringLiteral("Server „%1“ nebyl nalezen (%2).")
                              .arg(m_host, rc == EAI_NONAME || rc == EAI_NODATA
                                               ? QStringLiteral("neznámé jméno")
                                           : rc == EAI_AGAIN
                                               ? QStringLiteral("jmenná služba neodpovídá")
                                               : QString::fromLocal8Bit(::gai_strerror(rc))));
    }
    status(QStringLiteral("Připojuji se k %1...").arg(m_host));
    // Each failed candidate overwrites this, so the last failure is the one thrown.
    int lastError = ECONNREFUSED;
    for (addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
        // SOCK_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
        int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC,
                          candidate->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int error;
        try {
            error = connectSocket(fd, candidate->ai_addr, candidate->ai_addrlen);
        } catch (...) {
            // The idle notification failed (the run is being abandoned).
            ::close(fd);
            ::freeaddrinfo(found);
            // Neither the socket nor the address list has an owner yet, so both are released
            // before rethrowing.
            throw;
        }
        if (error == 0) {
            m_socket = fd;
            break;
        }
        lastError = error;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (m_socket < 0)
        throwSocketError(lastError);
    // Bytes read ahead on an earlier connection must not be taken as this server's data.
    m_input.clear();
    if (m_tlsSettings) {
        // Nothing of the session goes out before the server has proved who it is.
        status(QStringLiteral("Ověřuji certifikát serveru..."));
        try {
            m_tls = TlsChannel::client(m_socket, m_host, *m_tlsSettings);
            finishHandshake();
        } catch (...) {
            // A failed handshake drops the half-built channel and closes the socket, leaving
            // m_socket at -1 so the connection reads as closed.
            m_tls.reset();
            ::close(m_socket);
            m_socket = -1;
            throw;
        }
    }
    status(QStringLiteral("Připojeno."));
}

// The server side of TLS on an accepted socket: the handshake completes, or throws, before any
// protocol data is read.
void TcpConnection::startServerTls(const TlsServerContext& context) {
    requireOpen();
    m_tls = TlsChannel::server(m_socket, context);
    finishHandshake();
}

// Each handshake step reports which direction it needs the socket for. The loop waits for that
// readiness, checking the deadline each time, until the channel reports nothing more to wait for.
void TcpConnection::finishHandshake() {
    for (;;) {
        const TlsChannel::Wait wait = m_tls->handshake();
        if (wait == TlsChannel::Wait::None)
            return;
        requireBeforeDeadline();
        waitForTls(wait);
    }
}

// A TLS read may need the socket writable and a write may need it readable, so the wait follows
// the channel's request rather than the caller's direction.
void TcpConnection::waitForTls(TlsChannel::Wait wait) {
    waitFor(wait == TlsChannel::Wait::Write ? POLLOUT : POLLIN);
}

QString TcpConnection::tlsProtocol() const {
    return m_tls ? m_tls->protocolName() : QString();
}

// Does nothing on a closed connection. The TLS channel is closed while its socket is still open,
// then the socket is shut down both ways and closed. Read-ahead and collected writes are discarded
// so a later connect starts clean.
void TcpConnection::disconnect() {
    if (m_socket < 0)
        return;
    status(QStringLiteral("Odpojuji..."));
    if (m_tls) {
        m_tls->close();
        m_tls.reset();
    }
    ::shutdown(m_socket, SHUT_RDWR);
    ::close(m_socket);
    m_socket = -1;
    m_input.clear();
    m_writeBuffer.clear();
    m_writeBufferOpen = false;
    status(QStringLiteral("Odpojeno."));
}

// A 0 result means either the read timeout or the deadline ended the wait. The deadline is checked
// first, so the two cases throw different errors.
void TcpConnection::waitFor(short pollEvents) {
    int ready = pollSliced(m_socket, pollEvents, m_readTimeoutMs);
    if (ready < 0)
        throwSocketError(errno);
    if (ready == 0) {
        requireBeforeDeadline();
        if (pollEvents & POLLIN)
            throw ReadTimeoutError(QStringLiteral("Server v časovém limitu nic neposlal."));
        throw ReadTimeoutError(QStringLiteral("Server v časovém limitu nepřevzal odesílaná data."));
    }
}

// Answers without blocking. Data already buffered here, or pending in the TLS channel, counts as
// still open. Otherwise it peeks one byte: 0 bytes means an orderly close, and any error other
// than "no data yet" also counts as closed.
bool TcpConnection::peerClosed() const {
    if (m_socket < 0)
        return true;
    if (!m_input.isEmpty() || (m_tls && m_tls->hasPending()))
        return false;
    char byte = 0;
    ssize_t got = 0;
    do {
        got = ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Returns between 1 and max bytes and never 0: a closed peer throws ConnectionClosedError. Over
// TLS a negative count means the peer closed, and 0 means the channel must wait on the socket in
// the direction it names.
qint64 TcpConnection::receiveSome(char* dest, qint64 max) {
    requireOpen();
    while (m_tls) {
        requireBeforeDeadline();
        TlsChannel::Wait wait;
        const qint64 got = m_tls->read(dest, max, wait);
        if (got > 0)
            return got;
        if (got < 0)
            throw ConnectionClosedError(QStringLiteral("Server ukončil spojení."));
        waitForTls(wait);
    }
    for (;;) {
        // Also while the peer keeps sending: a trickle never runs into a wait.
        requireBeforeDeadline();
        // Reading before polling takes data that is already queued without a wait; the wait
        // happens only on EAGAIN.
        ssize_t got = ::recv(m_socket, dest, size_t(max), MSG_DONTWAIT);
        if (got > 0)
            return got;
        if (got == 0)
            throw ConnectionClosedError(QStringLiteral("Server ukončil spojení."));
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throwSocketError(errno);
        waitFor(POLLIN);
    }
}

// Returns the next line without its LF, or without CRLF, using m_input first and reading more only
// while no LF is buffered; bytes after the LF stay for later reads.
QByteArray TcpConnection::readLn() {
    for (;;) {
        qsizetype lf = m_input.indexOf('\n');
        if (lf >= 0) {
            QByteArray line = m_input.left(lf);
            m_input.remove(0, lf + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.size() > m_maxLineLength)
                throw ProtocolError(QStringLiteral("Server poslal příliš dlouhý řádek."));
            return line;
        }
        // The +1 leaves room for a CR still waiting for its LF, since the CR is chopped before the
        // length check.
        if (m_input.size() > m_maxLineLength + 1)
            throw ProtocolError(QStringLiteral("Server poslal příliš dlouhý řádek."));
        // Each read fills at most this stack buffer, and also no more than m_recvBufferSize.
        char chunk[DefaultMaxLineLength];
        qint64 got = receiveSome(chunk, qMin<qint64>(sizeof chunk, m_recvBufferSize));
        m_input.append(chunk, got);
    }
}

// Example: count 10 with 4 bytes left in m_input by readLn copies those 4, then receives until 6
// more arrive; each part counts as work progress.
void TcpConnection::readExact(char* dest, qint64 count) {
    qint64 done = 0;
    if (!m_input.isEmpty()) {
        done = qMin<qint64>(count, m_input.size());
        std::memcpy(dest, m_input.constData(), size_t(done));
        m_input.remove(0, done);
        advanceWork(done);
    }
    while (done < count) {
        const qint64 got = receiveSome(dest + done, qMin<qint64>(count - done, m_recvBufferSize));
        done += got;
        advanceWork(got);
    }
}

QByteArray TcpConnection::readBytes(qint64 count) {
    // Leaving the array uninitialized is enough, because readExact writes every byte or throws.
    QByteArray bytes(count, Qt::Uninitialized);
    readExact(bytes.data(), count);
    return bytes;
}

qint32 TcpConnection::readInt32() {
    unsigned char raw[4];
    readExact(reinterpret_cast<char*>(raw), 4);
    return qFromBigEndian<qint32>(raw);
}

// Sends every byte or throws, resuming after partial writes, and counts progress per piece sent.
void TcpConnection::sendAll(const char* data, qint64 size) {
    requireOpen();
    qint64 done = 0;
    if (m_tls) {
        // Whole TLS records rather than one per small chunk.
        const qint64 chunkSize = std::max<qint64>(m_sendBufferSize, 16384);
        while (done < size) {
            TlsChannel::Wait wait;
            const qint64 sent = m_tls->write(data + done, qMin<qint64>(size - done, chunkSize), wait);
            // 0 means the channel must wait on the socket first; the same data is offered again
            // afterwards.
            if (sent == 0) {
                waitForTls(wait);
                continue;
            }
            done += sent;
            advanceWork(sent);
        }
        return;
    }
    while (done < size) {
        qint64 chunk = qMin<qint64>(size - done, m_sendBufferSize);
        // MSG_MORE lets the kernel join the chunks of one flush into full segments.
        int flags = MSG_NOSIGNAL | MSG_DONTWAIT | (done + chunk < size ? MSG_MORE : 0);
        // MSG_NOSIGNAL makes a closed peer give EPIPE instead of a signal. MSG_DONTWAIT returns at
        // once on a full send buffer, and the wait then goes through waitFor with its timeout and
        // deadline.
        ssize_t sent = ::send(m_socket, data + done, size_t(chunk), flags);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitFor(POLLOUT);
                continue;
            }
            throwSocketError(errno);
        }
        // send may take only part of the chunk; the rest goes on the next pass.
        done += sent;
        advanceWork(sent);
    }
}

// While the write buffer is open, writes only collect, and nothing reaches the socket until
// closeWriteBuffer.
void TcpConnection::write(const char* data, qint64 size) {
    if (m_writeBufferOpen) {
        m_writeBuffer.append(data, size);
        return;
    }
    sendAll(data, size);
}

void TcpConnection::writeLn(const QByteArray& line) {
    // Lines go out with CRLF; readLn accepts both CRLF and a bare LF.
    write(line + "\r\n");
}

void TcpConnection::writeInt32(qint32 value) {
    char raw[4];
    qToBigEndian(value, raw);
    write(raw, 4);
}

// Anything collected earlier and not sent is dropped.
void TcpConnection::openWriteBuffer() {
    m_writeBuffer.clear();
    m_writeBufferOpen = true;
}

// The flag is cleared and the buffer emptied before sending, so a send that throws leaves nothing
// to be sent twice, and later writes go straight out.
void TcpConnection::closeWriteBuffer() {
    m_writeBufferOpen = false;
    QByteArray pending;
    pending.swap(m_writeBuffer);
    sendAll(pending.constData(), pending.size());
}

void TcpConnection::cancelWriteBuffer() {
    m_writeBufferOpen = false;
    m_writeBuffer.clear();
}

// Reads and writes until endWork add to the count. The reported value stops at total: 1500 bytes
// moved of 1000 reports 1000.
void TcpConnection::beginWork(qint64 total) {
    m_inWork = true;
    m_workTotal = total;
    m_workDone = 0;
    if (m_events.workBegin)
        m_events.workBegin(total);
}

void TcpConnection::advanceWork(qint64 bytes) {
    if (!m_inWork)
        return;
    m_workDone += bytes;
    if (m_events.work)
        m_events.work(qMin(m_workDone, m_workTotal));
}

// Without a prior beginWork, or when called twice, this does nothing.
void TcpConnection::endWork() {
    if (!m_inWork)
        return;
    m_inWork = false;
    if (m_events.workEnd)
        m_events.workEnd();
}

TcpListener::~TcpListener() {
    close();
}

// Binds only the first address the resolver returns. An empty bindAddress passes null with
// AI_PASSIVE, meaning every local address. With port 0 the system picks one, and m_port holds the
// port actually bound, read back with getsockname.
void TcpListener::listen(const QString& bindAddress, int port) {
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const QByteArray host = bindAddress.toUtf8();
    const QByteArray service = QByteArray::number(port);
    int rc = ::getaddrinfo(host.isEmpty() ? nullptr : host.constData(), service.constData(), &hints,
                           &found);
    if (rc != 0 || !found) {
        throw SocketError(QStringLiteral("Host not found: %1 (%2)")
                              .arg(bindAddress, QString::fromLocal8Bit(::gai_strerror(rc))));
    }
    int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    // Saved at once, since it only matters if socket failed and later calls may change errno.
    int error = errno;
    if (fd >= 0) {
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 16) != 0) {
            error = errno;
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        throwSocketError(error);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    m_socket = fd;
}

// A null result means no client arrived in time, or the client was gone or the call interrupted
// before accept4 took it; callers just wait again.
std::unique_ptr<TcpConnection> TcpListener::accept(int timeoutMs) {
    if (m_socket < 0)
        throw SocketError(QStringLiteral("Not listening."));
    pollfd fd{m_socket, POLLIN, 0};
    int ready = pollRetrying(&fd, timeoutMs);
    if (ready < 0)
        throwSocketError(errno);
    if (ready == 0)
        return nullptr;
    int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED)
            return nullptr;
        throwSocketError(errno);
    }
    return std::make_unique<TcpConnection>(client);
}

// Safe to call repeatedly; only an open socket is closed.
void TcpListener::close() {
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

} // namespace protocol
