// The program version download in real queue runs against the simulator: what
// is saved, what is started and what the user is told.

#include "sync/ProgramDownload.h"

#include "app/MainActions.h"
#include "platform/ProgramSignature.h"
#include "protocol/Obchod.h"
#include "protocol/RequestKinds.h"
#include "sync/UpdateFixture.h"

#include <QFile>

using namespace synchro;

namespace {

// Installer bytes the simulator serves. Tests compare saved files against them byte for byte, so
// any signature must be stripped before saving.
const QByteArray Installer = QByteArray("!<arch>\ndebian-binary   ") + QByteArray(3000, '\x7f');

// 32-byte seed filled with one character. The same fill yields the same key pair, so 'd' matches
// the client's key and 'x' signs with a different one.
QByteArray seed(char fill) {
    return QByteArray(32, fill);
}

class ProgramDownloadTest : public synctest::UpdateTest {
protected:
    // Installer downloads land in the "user/" subfolder, and only the public key derived from
    // seed('d') is accepted as a signer.
    ProgramDownloadTest() {
        settings.folder = folder.path(QStringLiteral("user/"));
        settings.signingKey = platform::ProgramSigningKeysFromSeed(seed('d')).publicKey;
    }

    // Writes bytes into the test folder and returns the path; a failed open is reported as a test
    // failure, but the function still returns the path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folder.path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The simulator offers version 9.1.0.0 as vitrant_9.1.0.0_amd64.deb, signed
    // with the seed filled with `signer` (none: unsigned).
    void serveNewVersion(std::optional<char> signer) {
        distributor::Options options = synctest::SimulatorOptions();
        options.programVersion = QStringLiteral("9.1.0.0");
        options.programFile = write(QStringLiteral("vitrant_9.1.0.0_amd64.deb"), Installer);
        // Without a signer no key file is given, so the simulator serves the installer unsigned.
        if (signer)
            options.programSigningKey =
                write(QStringLiteral("signing.key"), seed(*signer).toHex() + "\n");
        startServer(options);
    }

    // Queues the request as the main window does and runs it.
    bool run() {
        // Account 1 is the main user; ActionAktPrg queues the request the same way the main window
        // does.
        accounts::TLoginUserInfo mainUser;
        mainUser.RuId = 1;
        app::MainActions actions(*database, queue, mainUser);
        actions.ActionAktPrg();
        QueueRunner runner(context, makeSession(), queue);
        // Wraps ProgramDownload so the test can record the "version" parameter the request carries
        // before delegating with the fixture's settings.
        runner.SetHandler(protocol::Request::ProgramVersion,
                          [this](HandlerContext& c, ServerSession& s, protocol::TIMessage& r) {
                              const protocol::TXMLParamList params = r.Message().Param();
                              for (int i = 0; i < params.Count(); ++i)
                                  if (params[i].NAME() == QLatin1String("version"))
                                      sentVersion = params[i].VALUE();
                              ProgramDownload(c, s, r, settings);
                          });
        return runner.Run();
    }

    // Expected path of the saved installer: the user folder plus the served file name.
    QString saved() const { return settings.folder + QStringLiteral("vitrant_9.1.0.0_amd64.deb"); }
    // Exact notice shown after saving. Lines are separated by \r, and tests compare it as a whole
    // string.
    QString savedNotice() const {
        return QStringLiteral("Verze 9.1.0.0 programu byla uložena jako \"%1\".\rPo potvrzení se "
                              "spustí aktualizace. Předtím je však NUTNÉ ukončit běžící aplikaci "
                              "a poté v aktualizaci pokračovat.\rPokud se aktualizace sama "
                              "nespustí, můžete tak učinit kdykoliv sami.")
            .arg(saved());
    }
    // Returns an empty array when the file cannot be opened, so a missing file never equals
    // Installer.
    QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ProgramDownloadSettings settings;
    QString sentVersion;
};

TEST_F(ProgramDownloadTest, NothingNewer) {
    distributor::Options options = synctest::SimulatorOptions();
    options.programVersion = QStringLiteral("9.0.0.0");
    options.programFile = write(QStringLiteral("old.deb"), Installer);
    startServer(options);
    ASSERT_TRUE(run());
    // 9.0.0.0 is asked for as 9000000.
    EXPECT_EQ(sentVersion, QStringLiteral("9000000"));
    // Only the "no newer version" message appears, nothing is started, and the request leaves the
    // queue.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Na serveru není novější verze programu!")});
    EXPECT_TRUE(context.openedFiles.isEmpty());
    EXPECT_EQ(queue.Count(), 0);
}

TEST_F(ProgramDownloadTest, ASignedInstallerIsSavedAndStarted) {
    serveNewVersion('d');
    ASSERT_TRUE(run()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(context.captions.contains(QStringLiteral("Načtení poslední verze programu...")));
    EXPECT_EQ(messages.texts(), QStringList{savedNotice()});
    // The signature is cut off: the installer is as the distributor signed it.
    EXPECT_EQ(contents(saved()), Installer);
    // The saved path in openedFiles means the verified installer was started.
    EXPECT_EQ(context.openedFiles, QStringList{saved()});
}

// Each case serves a new version. Messages and opened files are reset before the run, and the
// session and server are stopped after it so the next case starts fresh.
TEST_F(ProgramDownloadTest, AnInstallerThatFailsTheCheckIsKeptAndNotStarted) {
    struct Case {
        const char* name;
        std::optional<char> signer;
        bool clientHasKey;
        const char* warningStart;
    };
    const Case cases[] = {
        {"unsigned", std::nullopt, true, "Soubor \"%1\" neprošel ověřením pravosti"},
        {"another key", 'x', true, "Soubor \"%1\" neprošel ověřením pravosti"},
        {"no key set", 'd', false, "Soubor \"%1\" nelze ověřit: v nastavení programu chybí klíč"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveNewVersion(c.signer);
        // Here the file is signed with 'd', but the client has no key to check it against.
        if (!c.clientHasKey)
            settings.signingKey.clear();
        messages.clear();
        context.openedFiles.clear();
        ASSERT_TRUE(run());
        // Two messages: first the saved notice, then a warning whose wording depends on the case.
        ASSERT_EQ(messages.texts().size(), 2);
        EXPECT_EQ(messages.texts().at(0), savedNotice());
        EXPECT_EQ(messages.shown().at(1).icon, util::UserMessages::Icon::Warning);
        EXPECT_TRUE(messages.texts().at(1).startsWith(QString::fromUtf8(c.warningStart).arg(saved())))
            << messages.texts().at(1).toStdString();
        EXPECT_TRUE(context.openedFiles.isEmpty());
        // Compared with startsWith because the unverified file is kept exactly as received,
        // signature included.
        EXPECT_TRUE(contents(saved()).startsWith(Installer)); // kept as received
        session.reset();
        stopServerAndReadLog();
    }
}

// The server's name can place the file nowhere but in the user's folder.
TEST(ProgramFileNameTest, OnlyTheLastComponent) {
    // Pairs of served name and saved name. Only the last component survives, and a name ending in
    // "..", "." or a separator, or an empty name, gives an empty result.
    const std::pair<const char*, const char*> cases[] = {
        {"vitrant_9.1.deb", "vitrant_9.1.deb"},
        {"../../.bashrc", ".bashrc"},
        {"/usr/bin/vitrant", "vitrant"},
        {"C:\\Program Files\\VITRANT\\setup.exe", "setup.exe"},
        {"dir/..", ""},
        {"..", ""},
        {".", ""},
        {"folder/", ""},
        {"", ""},
    };
    for (const auto& [server, saved] : cases)
        EXPECT_EQ(ProgramFileName(QString::fromUtf8(server)), QString::fromUtf8(saved)) << server;
}

// Documents the simulator sends as they are, prepared in its data folder.
class PreparedProgramTest : public ProgramDownloadTest {
protected:
    bool runWith(const QString& fileName, const QString& program) {
        protocol::TXMLClientPrgTyp prg = protocol::NewClientPrg();
        prg.Set_VERZE(QStringLiteral("9.1.0.0"));
        prg.Set_PROGRAM(program);
        prg.Set_FILE_NAME(fileName);
        writeDocument(QStringLiteral("ClientPrg"), prg.ownerDocument());
        startFolderServer();
        return run();
    }
};

TEST_F(PreparedProgramTest, AFileNameWithFoldersIsSavedInTheUsersFolder) {
    // Signed with the secret key from seed('d'), which matches settings.signingKey; PROGRAM
    // carries it as base64.
    const QByteArray signedFile =
        platform::SignProgram(Installer, platform::ProgramSigningKeysFromSeed(seed('d')).secretKey);
    ASSERT_TRUE(runWith(QStringLiteral("../../outside/vitrant_9.1.0.0_amd64.deb"),
                        QString::fromLatin1(signedFile.toBase64())));
    // The file lands under its last component in the user folder, and nothing appears under
    // "outside/".
    EXPECT_EQ(contents(saved()), Installer);
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("outside/vitrant_9.1.0.0_amd64.deb"))));
    EXPECT_EQ(context.openedFiles, QStringList{saved()});
}

TEST_F(PreparedProgramTest, RefusedNamesAndTextThatIsNoBase64EndTheRun) {
    // "setup/.." gives an empty name, so the run fails, the request stays queued and the user
    // folder gets no file.
    EXPECT_FALSE(runWith(QStringLiteral("setup/.."), QString::fromLatin1(Installer.toBase64())));
    EXPECT_EQ(queue.Count(), 1); // the request stays queued
    EXPECT_TRUE(QDir(settings.folder).isEmpty() || !QDir(settings.folder).exists());
    // Resets the session, server, queue and messages so the second run starts from an empty state.
    session.reset();
    stopServerAndReadLog();
    queue.Clear();
    messages.clear();
    // A PROGRAM text that is not base64 also ends the run: no file is saved and nothing is
    // started.
    EXPECT_FALSE(runWith(QStringLiteral("vitrant.deb"), QStringLiteral("not*base64!")));
    EXPECT_FALSE(QFile::exists(settings.folder + QStringLiteral("vitrant.deb")));
    EXPECT_TRUE(context.openedFiles.isEmpty());
}

} // namespace
