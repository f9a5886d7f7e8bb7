// The system operations at the start of real sessions with the distributor's
// simulator, which hands out the scripts of a folder.

#include "sync/SystemOperations.h"

#include "db/Database.h"
#include "protocol/RequestKinds.h"
#include "sync/UpdateFixture.h"

using namespace synchro;

namespace {

const QString Queued = QStringLiteral("Akt. uživatele");

class SystemOperationsTest : public synctest::UpdateTest {
protected:
    // A script file as the simulator reads them: "<ID>_<info>.sql".
    void writeScript(const QString& fileName, const QString& sql) {
        const QString dir = folder.path(QStringLiteral("scripts"));
        QDir().mkpath(dir);
        QFile file(QDir(dir).filePath(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(sql.toUtf8());
    }

    void startScriptServer() {
        distributor::Options options = synctest::SimulatorOptions();
        options.scriptsDir = folder.path(QStringLiteral("scripts"));
        QDir().mkpath(options.scriptsDir);
        startServer(options);
    }

    // One queued request after the system operations; its handler only notes
    // that it ran.
    bool runSession() {
        queue.Add(std::make_unique<protocol::TIMessage>(protocol::Request::UserData, Queued));
        QueueRunner runner(context, makeSession(), queue);
        RegisterSystemOperations(runner);
        runner.SetHandler(protocol::Request::UserData,
                          [this](HandlerContext&, ServerSession&, protocol::TIMessage&) { ++queuedRan; });
        return runner.Run();
    }

    QStringList storedGoods() {
        QStringList goods;
        db::Transaction transaction(*database);
        db::TransactionScope scope(transaction);
        db::Statement query(*database, transaction);
        query.setSql(QStringLiteral("select KOD_ZBO from CENIK order by KOD_ZBO"));
        query.execute();
        for (; !query.eof(); query.next())
            goods << query.value(0).toString();
        return goods;
    }

    // The log from the first script's line on, with each line's kind.
    std::vector<std::pair<QString, LogKind>> scriptLog() const {
        std::vector<std::pair<QString, LogKind>> lines;
        for (const auto& line : context.lines)
            if (line.kind == LogKind::Script || line.kind == LogKind::Error)
                lines.emplace_back(line.text, line.kind);
        return lines;
    }

    int queuedRan = 0;
};

TEST_F(SystemOperationsTest, WithoutScriptsTheQueueRuns) {
    startScriptServer();
    ASSERT_TRUE(runSession());
    EXPECT_EQ(queuedRan, 1);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(context.captions.contains(QStringLiteral("Systémové operace...")));
    EXPECT_NE(context.find(QStringLiteral("Systémové operace: 0.")), nullptr);
    EXPECT_TRUE(scriptLog().empty());
    EXPECT_TRUE(storedGoods().isEmpty());
}

// The malformed script is skipped whole, its well-formed first statement too;
// the next script runs and the queue follows.
TEST_F(SystemOperationsTest, AScriptWithASyntaxErrorIsSkippedAndTheNextRuns) {
    writeScript(QStringLiteral("5_Oprava_cen.sql"),
                QStringLiteral("INSERT INTO CENIK (KOD_ZBO, USER_REMOTE_ID, CENA) VALUES (10, 1, 1);\n"
                               "UPDTE CENIK SET CENA = 2;\n"));
    writeScript(QStringLiteral("6_Nove_ceny.sql"),
                QStringLiteral("INSERT INTO CENIK (KOD_ZBO, USER_REMOTE_ID, CENA) VALUES (11, 1, 5);\n"
                               "INSERT INTO CENIK (KOD_ZBO, USER_REMOTE_ID, CENA)\n"
                               "  VALUES (12, 1, 6);\n"));
    startScriptServer();

    ASSERT_TRUE(runSession());
    const std::vector<std::pair<QString, LogKind>> expected = {
        {QStringLiteral("Probíhá aktualizace: Oprava cen..."), LogKind::Script},
        {QStringLiteral("Script #5 contains errors!"), LogKind::Error},
        {QStringLiteral("Probíhá aktualizace: Nove ceny..."), LogKind::Script},
    };
    EXPECT_EQ(scriptLog(), expected);
    EXPECT_EQ(storedGoods(), (QStringList{QStringLiteral("11"), QStringLiteral("12")}));
    EXPECT_EQ(queuedRan, 1);
    EXPECT_FALSE(database->defaultTransaction().isActive());
}

// Scripts before the failing one stay; the failing one goes back whole; the
// session ends before the next script and the queue.
TEST_F(SystemOperationsTest, AFailingStatementRollsItsScriptBackAndEndsTheSession) {
    writeScript(QStringLiteral("6_Prvni.sql"),
                QStringLiteral("INSERT INTO CENIK (KOD_ZBO, USER_REMOTE_ID, CENA) VALUES (20, 1, 1);\n"));
    writeScript(QStringLiteral("7_Druhy.sql"),
                QStringLiteral("INSERT INTO CENIK (KOD_ZBO, USER_REMOTE_ID, CENA) VALUES (21, 1, 1);\n"
                               "INSERT INTO NEEXISTUJICI_TABULKA (A) VALUES (1);\n"));
    writeScript(QStringLiteral("8_Treti.sql"),
                QStringLiteral("INSERT INTO CENIK (KOD_ZBO, USER_REMOTE_ID, CENA) VALUES (22, 1, 1);\n"));
    startScriptServer();

    EXPECT_FALSE(runSession());
    EXPECT_EQ(storedGoods(), QStringList{QStringLiteral("20")});
    EXPECT_EQ(queuedRan, 0);
    EXPECT_EQ(queue.Texts(), QStringList{Queued});
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.shown()[0].text.contains(QStringLiteral("NEEXISTUJICI_TABULKA")))
        << messages.shown()[0].text.toStdString();
    EXPECT_EQ(context.find(QStringLiteral("Probíhá aktualizace: Treti...")), nullptr);
    EXPECT_EQ(context.lines.back().text, QStringLiteral("Exit"));
    EXPECT_FALSE(database->defaultTransaction().isActive());
}

TEST_F(SystemOperationsTest, ARefusalEndsTheSessionBeforeTheQueue) {
    distributor::Options options = synctest::SimulatorOptions();
    QString error;
    ASSERT_TRUE(distributor::ParseFaults(QStringLiteral("refuse:101:500:Údržba serveru."),
                                         &options.faults, &error));
    startServer(options);
    EXPECT_FALSE(runSession());
    EXPECT_EQ(queuedRan, 0);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Došlo k chybě!\rÚdržba serveru."));
}

// A server with no scripts to hand out may say so with a Message in place of
// the scripts: its text is logged and the queue runs. (Discounts and ordered
// items still fail on such an answer: storing nothing there would wipe data.)
TEST_F(SystemOperationsTest, AMessageInPlaceOfTheScriptsMeansNoScripts) {
    struct Case {
        const char* name;
        QString fault;
        QString text;
    };
    const std::vector<Case> cases = {
        {"code 1", QStringLiteral("message-for:101:1:Žádné skripty."), QStringLiteral("Žádné skripty.")},
        {"another code", QStringLiteral("message-for:101:7:Nic k provedení."),
         QStringLiteral("Nic k provedení.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        distributor::Options options = synctest::SimulatorOptions();
        QString error;
        ASSERT_TRUE(distributor::ParseFaults(c.fault, &options.faults, &error));
        startServer(options);
        queuedRan = 0;
        messages.clear();

        EXPECT_TRUE(runSession());
        EXPECT_EQ(queuedRan, 1);
        EXPECT_EQ(queue.Count(), 0);
        EXPECT_TRUE(messages.shown().empty());
        ASSERT_NE(context.find(c.text), nullptr);
        EXPECT_EQ(context.find(c.text)->kind, LogKind::Error);
        server->stop();
    }
}

} // namespace
