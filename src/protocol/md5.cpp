/*
 * Encodes a password to Windows-1250 and passes the bytes to the overload that returns their MD5
 * as lower-case hex.
 */
#include "protocol/md5.h"

#include <QCryptographicHash>
#include <QStringEncoder>

namespace protocol {

QString PasswordDigest(const QByteArray& windows1250Bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(windows1250Bytes, QCryptographicHash::Md5).toHex());
}

QString PasswordDigest(const QString& password) {
    QStringEncoder encoder("windows-1250");
    return PasswordDigest(QByteArray(encoder.encode(password)));
}

} // namespace protocol
