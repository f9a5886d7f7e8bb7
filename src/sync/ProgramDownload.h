#pragma once

// The program version download: the server sends a newer installer, which is
// saved in the per-user data folder and, once its signature by the
// distributor holds, started with the desktop's handler.

#include "protocol/Message.h"

#include <QByteArray>
#include <QString>

namespace synchro {

class HandlerContext;
class QueueRunner;
class ServerSession;

struct ProgramDownloadSettings {
    // Where the file is saved, ending with "/"; empty: the working folder.
    QString folder;
    // The distributor's Ed25519 public key (32 bytes); empty: none configured,
    // so no download can be started.
    QByteArray signingKey;

    // The program's own: UserDataDir() and the "ProgramSigningKey" setting
    // (hexadecimal) of the INI file.
    static ProgramDownloadSettings FromProgram();
};

// Handler of request kind 12 ("Akt. verze programu"). A verified installer is
// started through the context's OpenWithDesktop.
void ProgramDownload(HandlerContext& context, ServerSession& session, protocol::TIMessage& request,
                     const ProgramDownloadSettings& settings);

// The last component of the server's file name: no folder, "." or ".." of it
// can place the file elsewhere. Empty when nothing usable is left.
QString ProgramFileName(const QString& serverName);

void RegisterProgramDownload(QueueRunner& runner, ProgramDownloadSettings settings);

} // namespace synchro
