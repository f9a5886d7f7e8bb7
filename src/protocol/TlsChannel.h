#pragma once

// TLS over a connected socket (OpenSSL). TcpConnection runs it on its own
// non-blocking socket and does the waiting itself, so that an encrypted
// session keeps the read timeout, the deadline and the idle notifications of
// a plain one. The protocol inside is the same.

#include "protocol/ProtocolError.h"

#include <QString>
#include <memory>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace protocol {

// The TLS layer failed: the server's certificate is not trusted or not its
// own, the server does not speak TLS, or the encrypted stream is damaged.
// Not a SocketError: the network works, dialling would not help.
class TlsError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

// How a client checks the server's certificate.
struct TlsClientSettings {
    // A PEM file with the certificate the server must present (or the
    // authority that issued it); then it is the only one trusted. Empty: the
    // system's trust store.
    QString pinnedCertificateFile;
};

// The server's certificate and private key (PEM files), loaded once and
// shared by every session the server accepts. Throws TlsError.
class TlsServerContext {
public:
    TlsServerContext(const QString& certificateFile, const QString& keyFile);
    ~TlsServerContext();
    TlsServerContext(const TlsServerContext&) = delete;
    TlsServerContext& operator=(const TlsServerContext&) = delete;
    SSL_CTX* handle() const { return m_context; }

private:
    SSL_CTX* m_context = nullptr;
};

// One TLS session over a connected socket set to non-blocking. Every call
// does what it can without waiting and says what it would have to wait for.
class TlsChannel {
public:
    enum class Wait { None, Read, Write };

    // The client's end: the certificate must be valid for host (a name or an
    // IP address) and lead to what the settings trust.
    static std::unique_ptr<TlsChannel> client(int socket, const QString& host,
                                              const TlsClientSettings& settings);
    static std::unique_ptr<TlsChannel> server(int socket, const TlsServerContext& context);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // A step of the handshake: Wait::None when it is done. Throws TlsError
    // (for a client, with the reason the certificate was not accepted).
    Wait handshake();
    // Bytes read (> 0); 0 when it must wait (wait set); -1 when the peer
    // closed the session. Throws TlsError.
    qint64 read(char* dest, qint64 max, Wait& wait);
    // Bytes written (> 0), or 0 when it must wait (wait set). Throws TlsError.
    qint64 write(const char* data, qint64 size, Wait& wait);
    // Decrypted bytes waiting to be read.
    bool hasPending() const;
    // Says goodbye to the peer without waiting for its answer.
    void close();
    // "TLSv1.3" and the like.
    QString protocolName() const;

private:
    TlsChannel(SSL_CTX* context, SSL* ssl, QString host, bool ownsContext);
    Wait failed(int result, const char* what);

    SSL_CTX* m_context;
    SSL* m_ssl;
    QString m_host;
    bool m_ownsContext;
};

} // namespace protocol
