/*
 * Makes a self-signed TLS server certificate with OpenSSL at run time and writes it and its key as
 * PEM files. MakeServerCertificate generates a P-256 key, fills in version, serial, validity,
 * subject and issuer, adds three extensions through addExtension, signs with SHA-256 and hands
 * both file writes to writePem. Each checked OpenSSL step goes through require, which throws
 * std::runtime_error; the smart pointers then free the key and certificate.
 */
#include "support/TestCertificates.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

void require(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

void addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject, as a self-signed certificate needs.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension && X509_add_ext(certificate, extension, -1) == 1, "extension");
    X509_EXTENSION_free(extension);
}

template <class Write>
void writePem(const QString& path, Write write) {
    // fclose runs when the scope ends, also when require throws.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(QFile::encodeName(path).constData(), "w"), &std::fclose);
    require(file != nullptr, "cannot write");
    // The PEM writers return 1 on success, so any other value fails.
    require(write(file.get()) == 1, "PEM");
}

} // namespace

TestCertificate MakeServerCertificate(const QString& folder, const QString& name,
                                      const char* hosts) {
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    require(key != nullptr, "key");
    std::unique_ptr<X509, void (*)(X509*)> certificate(X509_new(), &X509_free);
    X509* cert = certificate.get();
    // The value 2 means X.509 v3, the version that carries extensions.
    X509_set_version(cert, 2);
    // Each call takes the next serial (1, 2, ...), so certificates of one test program never share
    // one.
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Validity starts 86400 s before now and ends 315,360,000 s (3650 days) after it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert, key.get());
    X509_NAME* subject = X509_get_subject_name(cert);
    // The common name is fixed; the names a client matches come from hosts, the alternative names
    // added below.
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject, and the certificate is signed with its own key.
    X509_set_issuer_name(cert, subject);
    addExtension(cert, NID_subject_alt_name, hosts);
    addExtension(cert, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert, NID_ext_key_usage, "serverAuth");
    require(X509_sign(cert, key.get(), EVP_sha256()) > 0, "signature");

    TestCertificate out;
    out.certificateFile = QDir(folder).filePath(name + QStringLiteral(".crt"));
    out.keyFile = QDir(folder).filePath(name + QStringLiteral(".key"));
    writePem(out.certificateFile, [&](std::FILE* f) { return PEM_write_X509(f, cert); });
    writePem(out.keyFile, [&](std::FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return out;
}

} // namespace testsupport
