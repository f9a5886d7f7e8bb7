#pragma once

#include <QByteArray>
#include <QString>

namespace protocol {

// The password digest of the login request: MD5 of the password's Windows-1250
// bytes, as 32 lower-case hexadecimal digits.
QString PasswordDigest(const QString& password);
// The same over bytes already in the database's character set.
QString PasswordDigest(const QByteArray& windows1250Bytes);

} // namespace protocol
