// Several workstations of one practice on one database of a Firebird server:
// each workstation is a connection of its own (or the program run as a
// process) through a server the tests start on 127.0.0.1.

#include "accounts/RemoteAccount.h"
#include "accounts/Session.h"
#include "catalog/CatalogQuery.h"
#include "db/DataSource.h"
#include "db/NewDatabase.h"
#include "db/RowWriter.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "distributor/Server.h"
#include "ordering/OrderEntry.h"
#include "platform/Secrets.h"
#include "support/AppFixtures.h"
#include "support/CatalogFixture.h"
#include "support/FirebirdServer.h"
#include "support/TestDatabase.h"
#include "sync/SessionFixture.h"
#include "util/UserMessages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <map>
#include <set>

namespace {

const QString Login = QStringLiteral("sestra");
const QString Password = QStringLiteral("Heslo-123");

TEST(ServerDatabaseName, TellsAServersNameFromAFile) {
    const std::vector<std::pair<QString, bool>> cases = {
        {"/var/lib/firebird/3.0/data/ordinace.fdb", false},
        {"db/OFF.fbd", false},
        {"OFF.fbd", false},
        {"server:/var/lib/firebird/3.0/data/ordinace.fdb", true},
        {"192.168.1.10:/data/ordinace.fdb", true},
        {"127.0.0.1/3051:/tmp/x.fdb", true},
        {"localhost:C:\\data\\OFF.fbd", true},
        {"inet://server/ordinace", true},
        {"/tmp/a:b.fdb", false},
    };
    for (const auto& [name, onServer] : cases)
        EXPECT_EQ(db::IsServerName(name), onServer) << name.toStdString();
}

// A new database named for a server is the server's business: nothing of its
// name is made into a folder of this machine, also when the server is away.
TEST(ServerDatabaseName, ANewDatabaseForAServerMakesNoLocalFolder) {
    const QString name =
        QStringLiteral("127.0.0.1/%1:/var/lib/firebird/3.0/data/nova.fdb").arg(synctest::ClosedPort());
    db::NewDatabaseOptions options;
    options.connection.databaseName = name;
    options.localLogin = QStringLiteral("admin");
    options.localPassword = Password;
    util::RecordingUserMessages messages;
    EXPECT_THROW(db::CreateLocalDatabase(options, messages), db::DbError);
    EXPECT_FALSE(QDir::current().exists(QStringLiteral("127.0.0.1")));
}

// The server for the whole test program: started once, stopped at its end.
class SharedDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            server = new testsupport::FirebirdServer;
        } catch (const std::exception& error) {
            startFailure = error.what();
        }
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(server, nullptr) << startFailure;
        // The practice's database: a prepared copy, then only ever opened
        // through the server.
        file = folder.path(QStringLiteral("ordinace.fdb"));
        {
            auto database = testsupport::openCatalogDatabase(file);
            ruId = testsupport::CatalogData().ruId;
            testsupport::AddLocalUser(*database, ruId, Login, Password, QStringLiteral("Sestra"));
            testsupport::SetFirstAkt(*database, ruId, 1);
        }
        first = workstation();
        second = workstation();
    }

    // A workstation's connection, its local user logged in as the program does.
    struct Workstation {
        std::unique_ptr<db::Database> database;
        accounts::TLoginUserInfo user;
    };
    Workstation workstation() {
        Workstation station;
        station.database = std::make_unique<db::Database>();
        station.database->open(server->connectParams(file));
        EXPECT_TRUE(accounts::LocalLogin(station.database->defaultTransaction(), station.user,
                                         Login, Password));
        return station;
    }

    int goodsCode(int index) const {
        const auto codes = testsupport::CatalogData().listedCodes();
        return *std::next(codes.begin(), index);
    }

    QVariant itemCount(int itemId) {
        db::Database look;
        look.open(server->connectParams(file));
        return testsupport::Scalar(look, QStringLiteral("select POCET from OBJ_ZBO where ID = :id"),
                                   {{"id", itemId}});
    }

    static void setCount(ordering::OrderEntry& entry, int count) {
        entry.DS_ObjZbo().editRow();
        entry.DS_ObjZbo().setFieldValue(QStringLiteral("POCET"), count);
    }

    static inline testsupport::FirebirdServer* server = nullptr;
    static inline std::string startFailure;
    testsupport::TempFolder folder;
    QString file;
    int ruId = 0;
    Workstation first;
    Workstation second;
};

// What one workstation stores, the other sees once it reloads the order.
TEST_F(SharedDatabaseTest, AnOrderEditedAtOneWorkstationAppearsAtTheOtherAfterReloading) {
    ordering::OrderEntry one(*first.database, first.user, nullptr);
    ordering::OrderEntry two(*second.database, second.user, nullptr);
    one.AddGoods(goodsCode(0), 5);
    two.OpenOrder(*one.OrderId());
    ASSERT_EQ(two.IBQObjZbo().value(QStringLiteral("POCET")).toInt(), 5);

    setCount(one, 7);
    one.DS_ObjZbo().post();
    one.AddGoods(goodsCode(1), 2);

    // Until the reload the second one shows what it read.
    EXPECT_EQ(two.IBQObjZbo().value(QStringLiteral("POCET")).toInt(), 5);
    two.CloseOpenObj();
    std::map<int, int> counts;
    for (bool row = two.IBQObjZbo().first(); row; row = two.IBQObjZbo().next())
        counts[two.IBQObjZbo().value(QStringLiteral("KOD_ZBO")).toInt()] =
            two.IBQObjZbo().value(QStringLiteral("POCET")).toInt();
    EXPECT_EQ(counts, (std::map<int, int>{{goodsCode(0), 7}, {goodsCode(1), 2}}));
}

// Two workstations change the same order item: the first change is stored,
// the second is refused with a Czech message and stays in its window, and
// storing it again then writes it (the user has seen the other's change).
TEST_F(SharedDatabaseTest, TheSameItemEditedAtTwoWorkstationsLosesNothing) {
    ordering::OrderEntry one(*first.database, first.user, nullptr);
    ordering::OrderEntry two(*second.database, second.user, nullptr);
    one.AddGoods(goodsCode(0), 5);
    const int item = one.CurrentItemId();
    two.OpenOrder(*one.OrderId());

    struct Case {
        const char* name;
        bool otherStillWriting; // the other's change is not committed yet
        QString message;
    };
    const std::vector<Case> cases = {
        {"the other's change committed", false, db::RowChanged::changedText()},
        {"the other's change still being written", true, db::DbError::lockConflictText()},
    };
    int count = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        one.CloseOpenObj();
        two.CloseOpenObj();
        const int theirs = ++count;
        const int mine = ++count;

        db::Transaction otherWrite(*first.database);
        db::Statement otherUpdate(*first.database, otherWrite);
        if (c.otherStillWriting) {
            otherWrite.start();
            otherUpdate.setSql(QStringLiteral("update OBJ_ZBO set POCET = :pocet where ID = :id"));
            otherUpdate.setParam(QStringLiteral("pocet"), theirs);
            otherUpdate.setParam(QStringLiteral("id"), item);
            otherUpdate.execute();
        } else {
            setCount(one, theirs);
            one.DS_ObjZbo().post();
        }

        setCount(two, mine);
        try {
            two.DS_ObjZbo().post();
            ADD_FAILURE() << "the second change was written over the first";
        } catch (const db::DbError& error) {
            EXPECT_TRUE(error.message().startsWith(c.message)) << error.message().toStdString();
        }
        // The refused change stays in the window, nothing of either is lost.
        EXPECT_TRUE(two.DS_ObjZbo().isEditing());
        EXPECT_EQ(two.DS_ObjZbo().fieldValue(QStringLiteral("POCET")).toInt(), mine);
        if (c.otherStillWriting)
            otherWrite.commit();
        EXPECT_EQ(itemCount(item).toInt(), theirs);

        // Storing it again, after the other finished: a change the other
        // stored meanwhile is told first (once), then it is written over.
        if (c.otherStillWriting) {
            try {
                two.DS_ObjZbo().post();
                ADD_FAILURE() << "the other's change was written over unseen";
            } catch (const db::RowChanged& error) {
                EXPECT_EQ(error.message(), db::RowChanged::changedText());
            }
            EXPECT_EQ(itemCount(item).toInt(), theirs);
        }
        ASSERT_NO_THROW(two.DS_ObjZbo().post());
        EXPECT_FALSE(two.DS_ObjZbo().isEditing());
        EXPECT_EQ(itemCount(item).toInt(), mine);
    }
}

// A catalog update run by one workstation (the program's unattended run, a
// process of its own) while another browses the catalog: the run completes,
// and the browsing workstation sees the new catalog once it reloads.
TEST_F(SharedDatabaseTest, ACatalogUpdateAtOneWorkstationWhileAnotherBrowses) {
    // The distributor, and the account pointed at it.
    distributor::Options options = synctest::SimulatorOptions();
    std::FILE* serverLog = std::tmpfile();
    distributor::Server distributorServer(options, serverLog);
    distributorServer.start();
    const QString configHome = folder.path(QStringLiteral("config"));
    platform::SecretVault vault(configHome + QStringLiteral("/VITRANT/secret.key"));
    {
        db::Transaction transaction(*first.database);
        db::TransactionScope scope(transaction);
        db::Statement update(*first.database, transaction);
        update.setSql(QStringLiteral("update USER_REMOTE set LOGIN = :login, REMOTE_SERVER = "
                                     "'127.0.0.1', REMOTE_PORT = :port where ID = :id"));
        update.setParam(QStringLiteral("login"), synctest::Login);
        update.setParam(QStringLiteral("port"), distributorServer.port());
        update.setParam(QStringLiteral("id"), ruId);
        update.execute();
        accounts::StoreRemotePassword(transaction, ruId, synctest::Password, vault);
    }

    // The second workstation browses: the list open, its transaction running.
    catalog::CatalogQuery browsing(*second.database);
    browsing.open(second.user);
    ASSERT_TRUE(browsing.DS_zbozi().locate(QStringLiteral("KOD_ZBO"), goodsCode(0)));

    // The first one's settings: the practice's database on the server.
    const QString ini = folder.path(QStringLiteral("vitrant.ini"));
    {
        QFile settings(ini);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[SETUP]\nFBDBPath=%1\nFBUser=SYSDBA\nFBPassword=%2\n")
                           .arg(server->databaseName(file), server->password())
                           .toUtf8());
    }
    QProcess run;
    run.setProgram(QStringLiteral(VITRANT_EXE));
    run.setArguments({QStringLiteral("--ini"), ini, QStringLiteral("--sync"), QStringLiteral("--user"),
                      Login, QStringLiteral("--request"), QStringLiteral("ActionBase")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("VITRANT_INI"));
    env.remove(QStringLiteral("APPDATA"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.path(QStringLiteral("data")));
    run.setProcessEnvironment(env);
    run.start();
    run.write(Password.toUtf8() + "\n");
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(180000));
    distributorServer.stop();
    std::fclose(serverLog);
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString()
                                 << run.readAllStandardError().toStdString();

    // The goods the update brought: none listed before the reload, some after.
    std::set<int> brought;
    {
        db::Database look;
        look.open(server->connectParams(file));
        db::Transaction transaction(look);
        db::TransactionScope scope(transaction);
        db::Statement codes(look, transaction);
        codes.setSql(QStringLiteral("select KOD_ZBO from ZBOZI"));
        const auto fixture = testsupport::CatalogData().goods;
        std::set<int> old;
        for (const auto& goods : fixture)
            old.insert(goods.kod);
        for (codes.execute(); !codes.eof(); codes.next())
            if (!old.count(codes.value(0).toInt()))
                brought.insert(codes.value(0).toInt());
    }
    ASSERT_FALSE(brought.empty());
    const auto listed = [&] {
        int count = 0;
        for (const int code : brought)
            count += browsing.DS_zbozi().locate(QStringLiteral("KOD_ZBO"), code) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(listed(), 0);
    browsing.closeOpen();
    EXPECT_GT(listed(), 0);
}

} // namespace
