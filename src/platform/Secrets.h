#pragma once

#include <QString>

namespace platform {

// Local users' passwords: one-way Argon2id hashes (libsodium crypto_pwhash_str,
// salt and parameters inside the text).
QString hashLocalPassword(const QString& password);
bool isLocalPasswordHash(const QString& stored);
// True when the password matches the stored hash. A stored value that is not a
// hash (an older database) is compared as plain text, in constant time.
bool verifyLocalPassword(const QString& stored, const QString& password);

// Secrets the program must use again (the passwords of the distributor's server
// accounts, the database password setting) cannot be hashed, so
// they are stored encrypted (crypto_secretbox) under a key that only the user
// can read: a key file with mode 0600 in the user's configuration folder.
// Stored form: "sbx1:" + base64(nonce + ciphertext). A value without that
// prefix is an older plain-text value and reads as it is.
class SecretVault {
public:
    // keyFile empty: $XDG_CONFIG_HOME (or ~/.config)/VITRANT/secret.key
    explicit SecretVault(const QString& keyFile = QString());

    QString encrypt(const QString& plain) const;
    // Throws std::runtime_error when an encrypted value cannot be opened
    // (another user's key, damaged text).
    QString decrypt(const QString& stored) const;
    static bool isEncrypted(const QString& stored);

    const QString& keyFile() const { return m_keyFile; }

private:
    QByteArray key() const; // created on first use
    QString m_keyFile;
};

} // namespace platform
