/*
 * Signs installers with Ed25519 through libsodium and checks signed files. SignProgram appends a
 * trailer (a detached signature, then a fixed marker) to the installer bytes, and
 * CheckProgramSignature reads that trailer back from the end of the file and verifies it against a
 * public key. ProgramSigningKeysFromSeed derives the key pair that both sides use. KeyFromHex
 * turns a key setting typed as hexadecimal into raw bytes. Every function that touches libsodium
 * first calls initSodium.
 */
#include "platform/ProgramSignature.h"

#include <sodium.h>
#include <stdexcept>

namespace platform {

namespace {

void initSodium() {
    // sodium_init returns 1 when the library is already initialised, so calling this before every
    // operation is harmless; only a negative result means failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

const QByteArray& marker() {
    // Takes exactly 16 characters of the marker constant, leaving out its terminating NUL, so the
    // marker matches ProgramTrailerSize.
    static const QByteArray text(ProgramSignatureMarker, 16);
    return text;
}

} // namespace

ProgramSigningKeys ProgramSigningKeysFromSeed(const QByteArray& seed) {
    initSodium();
    if (seed.size() != crypto_sign_SEEDBYTES)
        throw std::invalid_argument("a signing seed has 32 bytes");
    ProgramSigningKeys keys;
    keys.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    keys.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(keys.publicKey.data()),
                             reinterpret_cast<unsigned char*>(keys.secretKey.data()),
                             reinterpret_cast<const unsigned char*>(seed.constData()));
    return keys;
}

QByteArray SignProgram(const QByteArray& installer, const QByteArray& secretKey) {
    initSodium();
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw std::invalid_argument("a signing key has 64 bytes");
    QByteArray signature(ProgramSignatureSize, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(installer.constData()),
                         quint64(installer.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    // The result is installer.size() + 64 + 16 bytes long: a 1000-byte installer becomes a
    // 1080-byte signed file.
    return installer + signature + marker();
}

ProgramCheck CheckProgramSignature(const QByteArray& signedFile, const QByteArray& publicKey,
                                   qsizetype* installerSize) {
    initSodium();
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return ProgramCheck::NoKey;
    // The marker is checked before anything else, so a file without it counts as unsigned rather
    // than invalid.
    if (signedFile.size() < ProgramTrailerSize || !signedFile.endsWith(marker()))
        return ProgramCheck::Unsigned;
    // For a 1080-byte file, size is 1000: the signature sits at bytes 1000 to 1063, the marker at
    // 1064 to 1079, and the signature is verified over bytes 0 to 999.
    const qsizetype size = signedFile.size() - ProgramTrailerSize;
    const int result = crypto_sign_verify_detached(
        reinterpret_cast<const unsigned char*>(signedFile.constData() + size),
        reinterpret_cast<const unsigned char*>(signedFile.constData()), quint64(size),
        reinterpret_cast<const unsigned char*>(publicKey.constData()));
    if (result != 0)
        return ProgramCheck::Invalid;
    // installerSize is written only when the signature holds, so on any other result it keeps the
    // caller's value.
    if (installerSize)
        *installerSize = size;
    return ProgramCheck::Valid;
}

QByteArray KeyFromHex(const QString& text, qsizetype bytes) {
    QString hex = text;
    hex.remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).remove(QLatin1Char('\n'))
        .remove(QLatin1Char('\r'));
    // Blanks are removed before this check, so a 32-byte key needs exactly 64 hex characters, in
    // any case.
    if (hex.size() != bytes * 2)
        return QByteArray();
    for (const QChar c : hex)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return QByteArray();
    return QByteArray::fromHex(hex.toLatin1());
}

} // namespace platform
