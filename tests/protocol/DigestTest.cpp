/*
 * Checks protocol::PasswordDigest against known MD5 inputs, returned as 32 lower-case hex
 * characters. It also checks that a Czech password gives the same digest as a QString and as its
 * Windows-1250 bytes, so text is digested over those bytes.
 */
#include "protocol/md5.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using protocol::PasswordDigest;

TEST(PasswordDigestTest, MatchesTheReferenceVectors) {
    const struct {
        const char* input;
        const char* digest;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The inputs are plain ASCII, so Latin-1 gives the exact bytes, and the comparison is
    // case-sensitive.
    for (const auto& vector : vectors)
        EXPECT_EQ(PasswordDigest(QString::fromLatin1(vector.input)), QLatin1String(vector.digest))
            << vector.input;
}

TEST(PasswordDigestTest, CzechPasswordIsDigestedOverItsWindows1250Bytes) {
    const QString password = QStringLiteral("Příliš žluťoučký kůň");
    EXPECT_EQ(PasswordDigest(password), QLatin1String("ce6ad6ee920e60c2ef40b3b069ffaff7"));
    // QStringEncoder produces the Windows-1250 bytes, and the byte overload must agree with the
    // QString one.
    QStringEncoder encoder("windows-1250");
    EXPECT_EQ(PasswordDigest(QByteArray(encoder.encode(password))),
              QLatin1String("ce6ad6ee920e60c2ef40b3b069ffaff7"));
}
