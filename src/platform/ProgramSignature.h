#pragma once

// The signed-file layout of the program versions the distributor hands out:
// the installer's bytes, then a 64-byte Ed25519 signature of those bytes, then
// the 16-byte marker "VITRANT-SIGNED-1". The client checks the signature
// against the distributor's public key (a setting) and, once it holds, cuts the
// signature off, leaving the installer as it was signed.

#include <QByteArray>
#include <QString>

namespace platform {

inline constexpr qsizetype ProgramSignatureSize = 64;
inline constexpr char ProgramSignatureMarker[] = "VITRANT-SIGNED-1";
inline constexpr qsizetype ProgramTrailerSize = ProgramSignatureSize + 16;

// A key pair from a 32-byte seed (the distributor's secret).
struct ProgramSigningKeys {
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes
};
ProgramSigningKeys ProgramSigningKeysFromSeed(const QByteArray& seed);

// The installer followed by its signature trailer.
QByteArray SignProgram(const QByteArray& installer, const QByteArray& secretKey);

enum class ProgramCheck {
    Valid,    // signed by the key; installerSize is the part before the trailer
    Unsigned, // no trailer
    Invalid,  // a trailer whose signature does not hold for this key
    NoKey,    // no usable public key given
};
ProgramCheck CheckProgramSignature(const QByteArray& signedFile, const QByteArray& publicKey,
                                   qsizetype* installerSize);

// A key written as hexadecimal text (blanks allowed); empty when the text is
// not exactly `bytes` bytes of hex.
QByteArray KeyFromHex(const QString& text, qsizetype bytes);

} // namespace platform
