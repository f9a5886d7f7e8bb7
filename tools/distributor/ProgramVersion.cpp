/*
 * Reads version strings into the number the client compares and loads the installer's signing key
 * from a seed file. It also answers request 12: the client's number is checked against the newest,
 * then the installer is read from disk on each request, signed when a key is set, and put in
 * Base64 into a ClientPrg document.
 */
#include "distributor/ProgramVersion.h"

#include "distributor/ReplyCodes.h"
#include "platform/ProgramSignature.h"
#include "protocol/Obchod.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <stdexcept>

namespace distributor {

std::optional<qint64> ParseProgramVersion(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    qint64 number = 0;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const qint64 part = parts[i].toLongLong(&ok);
        if (!ok || part < 0 || (i > 0 && part > 99) || part > 2000)
            return std::nullopt;
        number = number * 100 + part;
    }
    return number;
}

SigningKeyFile ReadSigningKeyFile(const QString& path) {
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the signing key " + path.toStdString());
    // An empty result means the text was not 32 bytes of hexadecimal.
    const QByteArray seed = platform::KeyFromHex(QString::fromLatin1(file.readAll()), 32);
    if (seed.isEmpty())
        throw std::runtime_error("the signing key " + path.toStdString() +
                                 " is not 32 bytes in hexadecimal");
    const platform::ProgramSigningKeys keys = platform::ProgramSigningKeysFromSeed(seed);
    return {keys.publicKey, keys.secretKey};
}

ProgramUpdate::ProgramUpdate(const QString& version, const QString& filePath,
                             const QByteArray& secretKey)
    : m_version(version), m_number(ParseProgramVersion(version)), m_filePath(filePath),
      m_secretKey(secretKey) {}

Answer ProgramUpdate::answer(const QString& clientVersion) const {
    bool ok = false;
    // The client sends its version already as one number in the same numbering; surrounding blanks
    // are ignored.
    const qint64 client = clientVersion.trimmed().toLongLong(&ok);
    if (!ok || client < 0)
        return Answer::refused(
            Reply::BadVersion,
            QStringLiteral("Neplatné číslo verze programu: %1").arg(clientVersion));
    // Equal versions count as up to date.
    if (m_filePath.isEmpty() || !m_number || client >= *m_number)
        return Answer::refused(Reply::NoNewerProgram,
                               QStringLiteral("Na serveru není novější verze programu."));
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return Answer::refused(Reply::NoData,
                               QStringLiteral("Instalační soubor nové verze není k dispozici."));
    QByteArray program = file.readAll();
    // Signing happens before Base64, so the size reported below is that of the signed bytes.
    if (!m_secretKey.isEmpty())
        program = platform::SignProgram(program, m_secretKey);
    protocol::TXMLClientPrgTyp prg = protocol::NewClientPrg();
    prg.Set_VERZE(m_version);
    prg.Set_PROGRAM(QString::fromLatin1(program.toBase64()));
    prg.Set_FILE_NAME(QFileInfo(m_filePath).fileName());
    return Answer::data(
        QStringLiteral("Nová verze programu %1.").arg(m_version), prg.ownerDocument(),
        QStringLiteral("verze %1, %2 B").arg(m_version, QString::number(program.size())));
}

} // namespace distributor
