#pragma once

// Self-signed server certificates for TLS tests, made at run time (P-256 key,
// valid from yesterday for ten years, for 127.0.0.1 and localhost): no key
// lies in the repository, and none expires under the tests.

#include <QString>

namespace testsupport {

struct TestCertificate {
    QString certificateFile; // PEM
    QString keyFile;         // PEM, unencrypted
};

// Writes NAME.crt and NAME.key into folder. Two calls give two unrelated
// certificates. hosts: the subject's alternative names.
TestCertificate MakeServerCertificate(const QString& folder, const QString& name,
                                      const char* hosts = "IP:127.0.0.1,DNS:localhost");

} // namespace testsupport
