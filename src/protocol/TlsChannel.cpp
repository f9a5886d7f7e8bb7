/*
 * Wraps OpenSSL for the protocol's connections: a server context loaded once from certificate and
 * key files, and a channel per connection built by client() or server() over a socket that is
 * already connected. The channel reaches the socket through its own BIO, whose calls never block.
 * handshake, read and write therefore return a Wait that tells the caller to poll for readability
 * or writability and then call again. Failures become TlsError with a message for the user, and
 * the client gets its own wording for certificate problems. A channel owns its SSL, and owns the
 * context only when client() built it.
 */
#include "protocol/TlsChannel.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <sys/socket.h>

namespace protocol {

namespace {

// The socket under the TLS session, read and written like the plain
// connection does: never blocking, and never with SIGPIPE when the peer has
// gone (OpenSSL's own socket layer uses write()).
int socketOf(BIO* bio) {
    // socketBio stores the socket number in the BIO's data pointer; this casts it back through
    // intptr_t.
    return int(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

int bioWrite(BIO* bio, const char* data, int size) {
    // Retry flags are cleared first so that a retry left from an earlier call is not reported
    // again. Only EAGAIN, EWOULDBLOCK and EINTR set the retry flag, which SSL_get_error reports as
    // WANT_WRITE; any other error ends the session.
    BIO_clear_retry_flags(bio);
    // MSG_DONTWAIT makes this one call non-blocking without changing the socket's mode, which the
    // plain connection still relies on.
    const ssize_t sent = ::send(socketOf(bio), data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            BIO_set_retry_write(bio);
        return -1;
    }
    return int(sent);
}

int bioRead(BIO* bio, char* dest, int size) {
    BIO_clear_retry_flags(bio);
    // recv returning 0 (the peer closed) passes through without a retry flag, so OpenSSL sees end
    // of stream.
    const ssize_t got = ::recv(socketOf(bio), dest, size_t(size), MSG_DONTWAIT);
    if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            BIO_set_retry_read(bio);
        return -1;
    }
    return int(got);
}

// Writes go straight to the socket and nothing is buffered, so a flush succeeds at once; every
// other control query answers 0.
long bioCtrl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int bioCreate(BIO* bio) {
    // The BIO counts as ready at creation; socketBio fills in the socket right after.
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* socketMethod() {
    // Built once on first use and shared by every channel's BIO; it is never freed.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vitrant socket");
        BIO_meth_set_write(m, bioWrite);
        BIO_meth_set_read(m, bioRead);
        BIO_meth_set_ctrl(m, bioCtrl);
        BIO_meth_set_create(m, bioCreate);
        return m;
    }();
    return method;
}

BIO* socketBio(int socket) {
    BIO* bio = BIO_new(socketMethod());
    // On failure null is returned, and both callers then free the SSL and throw.
    if (bio)
        BIO_set_data(bio, reinterpret_cast<void*>(std::intptr_t(socket)));
    return bio;
}

// The first error OpenSSL queued on this thread, and the queue emptied.
QString takeLibraryError() {
    // Takes the oldest queued error and clears the rest, so a later call does not report a
    // leftover one. It returns empty when nothing is queued, and callers then supply their own
    // text.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QString();
    const char* reason = ERR_reason_error_string(code);
    return reason ? QString::fromLatin1(reason) : QStringLiteral("chyba %1").arg(code);
}

// Why the handshake failed when the certificate was not the reason.
QString handshakeFailureText() {
    // Peeks instead of popping, so the default path below can still take the same error through
    // takeLibraryError.
    const unsigned long code = ERR_peek_error();
    if (code != 0 && ERR_GET_LIB(code) == ERR_LIB_SSL) {
        switch (ERR_GET_REASON(code)) {
        case SSL_R_WRONG_VERSION_NUMBER:
        case SSL_R_PACKET_LENGTH_TOO_LONG:
        case SSL_R_RECORD_LENGTH_MISMATCH:
            ERR_clear_error();
            return QStringLiteral("server šifrované spojení nenabízí");
        case SSL_R_UNSUPPORTED_PROTOCOL:
        case SSL_R_NO_PROTOCOLS_AVAILABLE:
        case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
            ERR_clear_error();
            return QStringLiteral("server nabízí jen zastaralou verzi TLS");
        default:
            break;
        }
    }
    // An empty queue means the handshake ended without a library error, as when the peer simply
    // closes.
    const QString reason = takeLibraryError();
    return reason.isEmpty() ? QStringLiteral("druhá strana spojení ukončila") : reason;
}

bool isIpAddress(const QByteArray& host) {
    unsigned char address[16];
    return ::inet_pton(AF_INET, host.constData(), address) == 1 ||
           ::inet_pton(AF_INET6, host.constData(), address) == 1;
}

// Why the certificate was not accepted, in the user's words.
QString verifyFailureText(long result, const QString& host) {
    switch (result) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return QStringLiteral("certifikát si server podepsal sám a není mezi důvěryhodnými");
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return QStringLiteral("certifikát nevydala důvěryhodná certifikační autorita");
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("platnost certifikátu skončila");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("certifikát ještě neplatí");
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QStringLiteral("certifikát nepatří serveru %1").arg(host);
    case X509_V_ERR_CERT_REVOKED:
        return QStringLiteral("certifikát byl zneplatněn");
    default:
        return QStringLiteral("%1 (chyba č. %2)")
            .arg(QString::fromLatin1(X509_verify_cert_error_string(result)))
            .arg(result);
    }
}

} // namespace

TlsServerContext::TlsServerContext(const QString& certificateFile, const QString& keyFile) {
    // The handshake refuses clients below TLS 1.2.
    m_context = SSL_CTX_new(TLS_server_method());
    if (!m_context)
        throw TlsError(QStringLiteral("TLS: ") + takeLibraryError());
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    const QByteArray certificate = QFile::encodeName(certificateFile);
    const QByteArray key = QFile::encodeName(keyFile);
    // On failure the context is freed here, because the destructor does not run when the
    // constructor throws.
    if (SSL_CTX_use_certificate_chain_file(m_context, certificate.constData()) != 1) {
        const QString reason = takeLibraryError();
        SSL_CTX_free(m_context);
        throw TlsError(QStringLiteral("certificate %1: %2").arg(certificateFile, reason));
    }
    // check_private_key compares the key with the certificate loaded above, so the certificate
    // must be loaded first.
    if (SSL_CTX_use_PrivateKey_file(m_context, key.constData(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(m_context) != 1) {
        const QString reason = takeLibraryError();
        SSL_CTX_free(m_context);
        throw TlsError(QStringLiteral("key %1: %2").arg(keyFile, reason));
    }
}

TlsServerContext::~TlsServerContext() {
    SSL_CTX_free(m_context);
}

TlsChannel::TlsChannel(SSL_CTX* context, SSL* ssl, QString host, bool ownsContext)
    : m_context(context), m_ssl(ssl), m_host(std::move(host)), m_ownsContext(ownsContext) {
    // With partial writes, SSL_write returns after sending part of the buffer, like a plain send.
    // With a moving buffer, a retry may pass the same bytes from a different address.
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // A peer that closes the socket without TLS's goodbye has closed the
    // session: the protocol's blocks carry their lengths, so a cut-off answer
    // is noticed anyway.
    SSL_set_options(m_ssl, SSL_OP_IGNORE_UNEXPECTED_EOF);
}

TlsChannel::~TlsChannel() {
    // Freeing the SSL also frees the BIO given to SSL_set_bio; the socket itself stays open.
    SSL_free(m_ssl);
    if (m_ownsContext)
        SSL_CTX_free(m_context);
}

std::unique_ptr<TlsChannel> TlsChannel::client(int socket, const QString& host,
                                               const TlsClientSettings& settings) {
    // Clears errors queued earlier on this thread, so takeLibraryError reports only this call's
    // error.
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        throw TlsError(QStringLiteral("TLS: ") + takeLibraryError());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // With no callback, a failed verification aborts the handshake and leaves the result for
    // handshake() to read.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    if (settings.pinnedCertificateFile.isEmpty()) {
        SSL_CTX_set_default_verify_paths(context);
    } else {
        const QByteArray file = QFile::encodeName(settings.pinnedCertificateFile);
        // A missing file and an unreadable one get the same message, which uses no library reason,
        // so the queue is cleared.
        if (!QFileInfo(settings.pinnedCertificateFile).isFile() ||
            SSL_CTX_load_verify_locations(context, file.constData(), nullptr) != 1) {
            ERR_clear_error();
            SSL_CTX_free(context);
            throw TlsError(QStringLiteral("Certifikát serveru „%1“ nelze přečíst (soubor PEM).")
                               .arg(settings.pinnedCertificateFile));
        }
        // The pinned certificate itself is trusted, also when it is not an
        // authority's own.
        X509_STORE* store = SSL_CTX_get_cert_store(context);
        // Lets the chain end at the pinned certificate even when it is a self-signed leaf.
        X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
    }
    SSL* ssl = SSL_new(context);
    // A BIO is made only when SSL_new succeeded, so one check covers both failures.
    BIO* bio = ssl ? socketBio(socket) : nullptr;
    if (!bio) {
        SSL_free(ssl);
        SSL_CTX_free(context);
        throw TlsError(QStringLiteral("TLS: ") + takeLibraryError());
    }
    // One BIO serves both directions, and the SSL now owns it.
    SSL_set_bio(ssl, bio, bio);
    std::unique_ptr<TlsChannel> channel(new TlsChannel(context, ssl, host, true));
    const QByteArray name = host.toUtf8();
    // An IP address is matched against the certificate's IP entries. A name is sent as SNI and
    // matched as a host name.
    if (isIpAddress(name)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.constData());
    } else {
        SSL_set_tlsext_host_name(ssl, name.constData());
        SSL_set1_host(ssl, name.constData());
    }
    SSL_set_connect_state(ssl);
    return channel;
}

std::unique_ptr<TlsChannel> TlsChannel::server(int socket, const TlsServerContext& context) {
    ERR_clear_error();
    // The server context is shared, so the channel does not own it (ownsContext false), and the
    // TlsServerContext must outlive every channel made from it.
    SSL* ssl = SSL_new(context.handle());
    BIO* bio = ssl ? socketBio(socket) : nullptr;
    if (!bio) {
        SSL_free(ssl);
        throw TlsError(QStringLiteral("TLS: ") + takeLibraryError());
    }
    SSL_set_bio(ssl, bio, bio);
    SSL_set_accept_state(ssl);
    return std::unique_ptr<TlsChannel>(new TlsChannel(context.handle(), ssl, QString(), false));
}

// Never returns None: WANT_READ or WANT_WRITE maps to a Wait, and anything else throws with what
// as the prefix.
TlsChannel::Wait TlsChannel::failed(int result, const char* what) {
    const int error = SSL_get_error(m_ssl, result);
    if (error == SSL_ERROR_WANT_READ)
        return Wait::Read;
    if (error == SSL_ERROR_WANT_WRITE)
        return Wait::Write;
    const QString reason = takeLibraryError();
    throw TlsError(QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                              reason.isEmpty() ? QStringLiteral("spojení přerušeno")
                                                               : reason));
}

TlsChannel::Wait TlsChannel::handshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(m_ssl);
    if (result == 1)
        return Wait::None;
    const int error = SSL_get_error(m_ssl, result);
    if (error == SSL_ERROR_WANT_READ)
        return Wait::Read;
    if (error == SSL_ERROR_WANT_WRITE)
        return Wait::Write;
    // Only a client verifies its peer; on that side a certificate failure is reported in
    // preference to the generic handshake message.
    if (!SSL_is_server(m_ssl)) {
        const long verified = SSL_get_verify_result(m_ssl);
        if (verified != X509_V_OK) {
            ERR_clear_error();
            throw TlsError(QStringLiteral("Certifikát serveru %1 nelze ověřit: %2.")
                               .arg(m_host, verifyFailureText(verified, m_host)));
        }
    }
    throw TlsError(QStringLiteral("Šifrované spojení (TLS) se nepodařilo navázat: %1.")
                       .arg(handshakeFailureText()));
}

qint64 TlsChannel::read(char* dest, qint64 max, Wait& wait) {
    wait = Wait::None;
    ERR_clear_error();
    // The request is clipped to INT_MAX because SSL_read takes an int; a 3 GiB request returns at
    // most INT_MAX bytes, and the caller reads again for the rest.
    const int result = SSL_read(m_ssl, dest, int(std::min<qint64>(max, INT_MAX)));
    if (result > 0)
        return result;
    const int error = SSL_get_error(m_ssl, result);
    // A clean close_notify and a broken socket both read as the end of the stream (-1). Callers
    // detect a cut-off block from its length.
    if (error == SSL_ERROR_ZERO_RETURN || error == SSL_ERROR_SYSCALL) {
        ERR_clear_error();
        return -1; // closed, or the connection broke
    }
    wait = failed(result, "TLS");
    return 0;
}

qint64 TlsChannel::write(const char* data, qint64 size, Wait& wait) {
    wait = Wait::None;
    ERR_clear_error();
    const int result = SSL_write(m_ssl, data, int(std::min<qint64>(size, INT_MAX)));
    if (result > 0)
        return result;
    const int error = SSL_get_error(m_ssl, result);
    // Unlike read, a closed peer is an error here, because the bytes can no longer be delivered.
    if (error == SSL_ERROR_ZERO_RETURN || error == SSL_ERROR_SYSCALL) {
        ERR_clear_error();
        throw ConnectionClosedError(QStringLiteral("Druhá strana ukončila spojení."));
    }
    wait = failed(result, "TLS");
    return 0;
}

bool TlsChannel::hasPending() const {
    // Bytes already decrypted inside the SSL are invisible to poll on the socket. Without this
    // check, a caller could wait for data that is already received.
    return SSL_pending(m_ssl) > 0;
}

void TlsChannel::close() {
    ERR_clear_error();
    // Sends close_notify once without waiting for the peer's reply. The result is ignored, and the
    // queue is cleared so nothing leaks into a later call.
    SSL_shutdown(m_ssl);
    ERR_clear_error();
}

QString TlsChannel::protocolName() const {
    return QString::fromLatin1(SSL_get_version(m_ssl));
}

} // namespace protocol
