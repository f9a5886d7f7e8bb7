/*
 * Tests the local password hash and SecretVault. Hashes are salted, do not contain the password,
 * and verify only the exact password. A stored value that is not a hash is compared as plain text.
 * The vault encrypts under a key file that group and others cannot read or write, gives values
 * without its prefix back unchanged, and throws on a wrong key or damaged data.
 */
#include "platform/Secrets.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace platform;

TEST(LocalPasswordTest, HashIsSaltedAndVerifies) {
    const QString password = QString::fromUtf8("Tajné heslo 1");
    const QString a = hashLocalPassword(password);
    const QString b = hashLocalPassword(password);
    EXPECT_TRUE(isLocalPasswordHash(a));
    EXPECT_NE(a, b); // salted
    EXPECT_FALSE(a.contains(password));
    EXPECT_TRUE(verifyLocalPassword(a, password));
    EXPECT_FALSE(verifyLocalPassword(a, QString::fromUtf8("tajné heslo 1")));
    EXPECT_FALSE(verifyLocalPassword(a, QString()));
}

// The comparison is exact: case and a trailing space count, and two empty values match.
TEST(LocalPasswordTest, PlainStoredValueComparesAsText) {
    EXPECT_TRUE(verifyLocalPassword(QStringLiteral("old"), QStringLiteral("old")));
    EXPECT_FALSE(verifyLocalPassword(QStringLiteral("old"), QStringLiteral("olD")));
    EXPECT_FALSE(verifyLocalPassword(QStringLiteral("old"), QStringLiteral("old ")));
    EXPECT_TRUE(verifyLocalPassword(QString(), QString()));
}

TEST(SecretVaultTest, EncryptsUnderAnOwnerOnlyKeyAndReadsPlainValuesAsTheyAre) {
    testsupport::TempFolder folder;
    const QString keyFile = folder.path(QStringLiteral("cfg/remote.key"));
    SecretVault vault(keyFile);
    const QString secret = QString::fromUtf8("heslo-účtu");
    const QString stored = vault.encrypt(secret);
    EXPECT_TRUE(SecretVault::isEncrypted(stored));
    EXPECT_FALSE(stored.contains(secret));
    // Two encryptions of the same secret must differ, so equal stored values reveal nothing about
    // equal secrets.
    EXPECT_NE(stored, vault.encrypt(secret)); // fresh nonce each time
    EXPECT_EQ(vault.decrypt(stored), secret);
    EXPECT_EQ(vault.decrypt(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(QFileInfo(keyFile).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    // Another key cannot open it, and a damaged value is an error, not garbage.
    SecretVault other(folder.path(QStringLiteral("other.key")));
    EXPECT_THROW(other.decrypt(stored), std::runtime_error);
    // A stored value is "sbx1:" followed by base64. Flipping one bit of the last byte of the box
    // must make decrypt throw rather than return altered text.
    QByteArray box = QByteArray::fromBase64(stored.mid(5).toLatin1());
    box[box.size() - 1] = char(box[box.size() - 1] ^ 0x01);
    const QString damaged = QStringLiteral("sbx1:") + QString::fromLatin1(box.toBase64());
    EXPECT_THROW(vault.decrypt(damaged), std::runtime_error);
    // A value with the prefix but far too little data also throws.
    EXPECT_THROW(vault.decrypt(QStringLiteral("sbx1:AAAA")), std::runtime_error);
}
