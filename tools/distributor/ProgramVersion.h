#pragma once

// The newest program version the server hands out (request 12). Versions are numbered
// as the client numbers them: a.b.c.d is a*1000000 + b*10000 + c*100 + d.

#include "distributor/Answer.h"

#include <QString>
#include <optional>

namespace distributor {

// The number of "a.b.c.d"; none when it is not four numbers with b, c, d below 100.
std::optional<qint64> ParseProgramVersion(const QString& text);

// The Ed25519 key pair of a seed file (32 bytes in hexadecimal); empty keys for
// an empty path. Throws std::runtime_error for a file that holds no seed.
struct SigningKeyFile {
    QByteArray publicKey;
    QByteArray secretKey;
};
SigningKeyFile ReadSigningKeyFile(const QString& path);

class ProgramUpdate {
public:
    // Without a version or a file there is never a newer program. With a secret
    // key (64 bytes) the installer is sent signed.
    ProgramUpdate(const QString& version, const QString& filePath,
                  const QByteArray& secretKey = QByteArray());

    // Code 1 when the client's version number is not lower than the newest; else the
    // ClientPrg document with the installer in Base64 and its bare file name.
    Answer answer(const QString& clientVersion) const;

private:
    QString m_version;
    std::optional<qint64> m_number;
    QString m_filePath;
    QByteArray m_secretKey;
};

} // namespace distributor
