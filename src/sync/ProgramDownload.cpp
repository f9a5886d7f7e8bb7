/*
 * Fetches a newer installer from the server and saves it under a name cut down to its last path
 * component. It starts the installer only when its distributor signature verifies against the
 * configured key. The settings struct carries the target folder and the key. The registration
 * captures one copy of it into the queue handler, so every run uses the values read when the
 * handler was registered. A file that fails the check stays saved, and the user is warned instead.
 */
#include "sync/ProgramDownload.h"

#include "platform/ProgramSignature.h"
#include "protocol/Obchod.h"
#include "protocol/RequestKinds.h"
#include "sync/HandlerContext.h"
#include "sync/QueueRunner.h"
#include "sync/ServerSession.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace synchro {

namespace {

// Valid is listed only to keep the switch exhaustive, because the caller asks for a text only when
// the check did not pass; every outcome but NoKey shares the message that the file has no valid
// signature.
QString checkFailure(platform::ProgramCheck check, const QString& path) {
    switch (check) {
    case platform::ProgramCheck::NoKey:
        return QStringLiteral("Soubor \"%1\" nelze ověřit: v nastavení programu chybí klíč "
                              "distributora (ProgramSigningKey). Soubor nebyl spuštěn.")
            .arg(path);
    case platform::ProgramCheck::Unsigned:
    case platform::ProgramCheck::Invalid:
    case platform::ProgramCheck::Valid:
        break;
    }
    return QStringLiteral("Soubor \"%1\" neprošel ověřením pravosti: nemá platný podpis "
                          "distributora. Soubor nebyl spuštěn; nespouštějte ho a obraťte se na "
                          "distributora.")
        .arg(path);
}

} // namespace

ProgramDownloadSettings ProgramDownloadSettings::FromProgram() {
    ProgramDownloadSettings settings;
    settings.folder = util::UserDataDir();
    const QString ini = util::IniFilePath();
    if (QFile::exists(ini)) {
        const QSettings values(ini, QSettings::IniFormat);
        // The key is read only when the INI file exists; otherwise it stays empty. The hex text is
        // converted with 32 given as the key length.
        settings.signingKey = platform::KeyFromHex(
            values.value(QStringLiteral("SETUP/ProgramSigningKey")).toString(), 32);
    }
    return settings;
}

QString ProgramFileName(const QString& serverName) {
    QString name = serverName;
    // Backslashes count as separators too, so "C:\dl\setup.exe" and "dl/setup.exe" both give
    // "setup.exe", and a name ending in a separator gives empty text.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

void ProgramDownload(HandlerContext& context, ServerSession& session, protocol::TIMessage& request,
                     const ProgramDownloadSettings& settings) {
    if (!session.Connected())
        return;
    context.SetActionCaption(QStringLiteral("Načtení poslední verze programu..."));
    const TRetStdXMLRec result = session.RequestData(request);
    const int id = result.Msg.ID();
    // An ID above 1 is a refusal. ID 1 in the first reply (MsgCount 1, because RequestData stops
    // there) means there is no newer version. ID 1 from a Message sent in place of the data, or ID
    // 0 without a document, falls through to the refusal below.
    if (id > 1)
        throw RefusedError(result.Msg.TEXT());
    if (id == 1 && result.MsgCount == 1) {
        context.Messages().information(QStringLiteral("Na serveru není novější verze programu!"));
        return;
    }
    if (id != 0 || !result.Doc)
        throw RefusedError(result.Msg.TEXT());

    context.SetStepMaximum(1);
    const protocol::TXMLClientPrgTyp program = protocol::BindClientPrg(result.Doc);
    const QString name = ProgramFileName(program.FILE_NAME());
    if (name.isEmpty())
        throw SessionError(QStringLiteral("Server poslal novou verzi programu s neplatným názvem "
                                          "souboru \"%1\".")
                               .arg(program.FILE_NAME()));
    // Any character outside Base64 aborts the decoding, so a damaged transfer throws before
    // anything is written to disk.
    const QByteArray::FromBase64Result decoding = QByteArray::fromBase64Encoding(
        program.PROGRAM().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoding)
        throw SessionError(QStringLiteral("Nová verze programu od serveru není platný text "
                                          "Base64."));
    // Only the last folder level is created; an empty folder means the working folder, and then
    // nothing is created.
    if (!settings.folder.isEmpty() && !QDir(settings.folder).exists() &&
        !QDir().mkdir(settings.folder))
        throw SessionError(QStringLiteral("Složku %1 nelze vytvořit.").arg(settings.folder));
    const QByteArray& bytes = decoding.decoded;
    const QString path = settings.folder + name;
    {
        QFile file(path);
        // A short write or a failed flush counts as a failure; the file is closed at the end of
        // this block, before its size is changed below.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size() || !file.flush())
            throw SessionError(
                QStringLiteral("Soubor %1 nelze zapsat: %2").arg(path, file.errorString()));
    }
    context.StepProgress();
    context.Messages().information(
        QStringLiteral("Verze %1 programu byla uložena jako \"%2\".\rPo potvrzení se spustí "
                       "aktualizace. Předtím je však NUTNÉ ukončit běžící aplikaci a poté v "
                       "aktualizaci pokračovat.\rPokud se aktualizace sama nespustí, můžete tak "
                       "učinit kdykoliv sami.")
            .arg(program.VERZE(), path));

    // Only an installer the distributor signed is started; any other stays saved.
    qsizetype installerSize = 0;
    const platform::ProgramCheck check =
        platform::CheckProgramSignature(bytes, settings.signingKey, &installerSize);
    if (check != platform::ProgramCheck::Valid) {
        context.Messages().warning(checkFailure(check, path));
        return;
    }
    // The signature is cut off, leaving the installer as the distributor signed it.
    if (!QFile::resize(path, installerSize))
        throw SessionError(QStringLiteral("Soubor %1 nelze zapsat.").arg(path));
    context.OpenWithDesktop(path);
}

void RegisterProgramDownload(QueueRunner& runner, ProgramDownloadSettings settings) {
    // The settings are moved into the lambda, so the handler owns them for as long as the runner
    // keeps it.
    runner.SetHandler(protocol::Request::ProgramVersion,
                      [settings = std::move(settings)](HandlerContext& context,
                                                       ServerSession& session,
                                                       protocol::TIMessage& request) {
                          ProgramDownload(context, session, request, settings);
                      });
}

} // namespace synchro
