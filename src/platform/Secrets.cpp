/*
 * Keeps the local users' passwords as Argon2id hash strings, and encrypts the secrets the program
 * must read back under a per-user key held in a file. verifyLocalPassword accepts both a hash and
 * an older plain-text value. SecretVault finds its key file from the path it was given or from the
 * XDG configuration folder. key() reads that file or, on first use, creates it, and encrypt and
 * decrypt load the key on each call. Decrypt hands back any value without the vault prefix
 * unchanged.
 */
#include "Secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sodium.h>
#include <stdexcept>
#include <sys/stat.h>

namespace platform {

namespace {

void initSodium() {
    // The static local runs sodium_init once, on the first call, and every later call reuses its
    // outcome.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

const QLatin1String VaultPrefix("sbx1:");

} // namespace

QString hashLocalPassword(const QString& password) {
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("Not enough memory to hash the password.");
    // crypto_pwhash_str writes a NUL-terminated ASCII string that holds the salt and parameters,
    // so it is all that must be stored.
    return QString::fromLatin1(hash);
}

bool isLocalPasswordHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2"));
}

bool verifyLocalPassword(const QString& stored, const QString& password) {
    initSodium();
    if (isLocalPasswordHash(stored)) {
        const QByteArray hash = stored.toLatin1();
        const QByteArray utf8 = password.toUtf8();
        return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                        static_cast<unsigned long long>(utf8.size())) == 0;
    }
    // The fallback for values that are not hashes: both sides are compared as UTF-8 bytes.
    const QByteArray a = stored.toUtf8();
    const QByteArray b = password.toUtf8();
    // Values of different lengths differ without a byte comparison; sodium_memcmp then compares
    // equal-length values in constant time.
    if (a.size() != b.size())
        return false;
    return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

SecretVault::SecretVault(const QString& keyFile) : m_keyFile(keyFile) {
    if (m_keyFile.isEmpty()) {
        QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.config");
        m_keyFile = base + QStringLiteral("/VITRANT/secret.key");
    }
}

bool SecretVault::isEncrypted(const QString& stored) {
    return stored.startsWith(VaultPrefix);
}

QByteArray SecretVault::key() const {
    initSodium();
    QFile file(m_keyFile);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("Cannot read the key file " + m_keyFile).toStdString());
        // The file holds the key as base64 with surrounding whitespace trimmed; anything that does
        // not decode to exactly crypto_secretbox_KEYBYTES bytes is treated as damage rather than
        // replaced.
        const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
        if (key.size() != crypto_secretbox_KEYBYTES)
            throw std::runtime_error(("The key file " + m_keyFile + " is damaged.").toStdString());
        return key;
    }
    // The configuration folder may not exist yet on first use.
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // Created with owner-only rights before anything is written into it.
    const mode_t old = umask(077);
    // NewOnly makes the open fail if a file of that name appeared since the exists() check,
    // instead of overwriting a key already in use.
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    // The umask belongs to the whole process, so it is put back right after the open.
    umask(old);
    if (!opened)
        throw std::runtime_error(("Cannot create the key file " + m_keyFile).toStdString());
    // Sets owner read and write explicitly as well, besides the umask used when the file was
    // created.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(key.toBase64());
    file.close();
    return key;
}

QString SecretVault::encrypt(const QString& plain) const {
    const QByteArray k = key();
    const QByteArray message = plain.toUtf8();
    // Layout: nonce (24 bytes), then MAC (16), then the ciphertext, which is as long as the plain
    // text. A three-byte "abc" gives a 43-byte box before base64.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A fresh random nonce on every call, so the same plain text encrypts to different stored text
    // each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(k.constData()));
    return VaultPrefix + QString::fromLatin1(box.toBase64());
}

QString SecretVault::decrypt(const QString& stored) const {
    if (!isEncrypted(stored))
        return stored;
    // Strips the "sbx1:" prefix, then decodes the base64 that follows.
    const QByteArray box = QByteArray::fromBase64(stored.mid(VaultPrefix.size()).toLatin1());
    // Anything shorter than nonce plus MAC cannot hold even an empty message.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        throw std::runtime_error("The stored password is damaged.");
    // Loading the key here creates a new key file if there is none, in which case the open below
    // fails with the decryption error.
    const QByteArray k = key();
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    // The ciphertext passed to libsodium includes the MAC, so the plain text is 16 bytes shorter:
    // a 43-byte box gives 19 bytes of ciphertext and 3 of plain text.
    const qsizetype cipherLength = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLength - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherLength), nonce,
                                   reinterpret_cast<const unsigned char*>(k.constData())) != 0)
        throw std::runtime_error("The stored password cannot be decrypted with this user's key.");
    return QString::fromUtf8(plain);
}

} // namespace platform
