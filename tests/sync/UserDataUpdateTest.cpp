// The user-data update in real queue runs against the distributor's simulator.

#include "sync/UserDataUpdate.h"

#include "protocol/Obchod.h"
#include "protocol/RequestKinds.h"
#include "sync/UpdateFixture.h"

using namespace synchro;

namespace {

const QString Caption = QStringLiteral("Akt. uživatele");

// Reads the account's row, in a transaction of its own, at the moment the
// program's session state would move on.
class StateWatchingContext : public RecordingHandlerContext {
public:
    using RecordingHandlerContext::RecordingHandlerContext;

    // Calls the base first so that `userUpdatesStored` still counts the report. It then reads row
    // 1 through a transaction separate from the handler's, so it sees only what the handler had
    // already committed when it announced the store. If the report came before the commit,
    // `committedFirstAkt` would not read 1 here and the success test would fail.
    void UserUpdateStored() override {
        RecordingHandlerContext::UserUpdateStored();
        // A fresh transaction of its own, not the handler's; the scope ends it when the method
        // returns, so nothing stays open across the rest of the run.
        db::Transaction transaction(Database());
        db::TransactionScope scope(transaction);
        db::Statement query(Database(), transaction);
        query.setSql(QStringLiteral("select FIRST_AKT, NAZEV from USER_REMOTE where ID = 1"));
        query.execute();
        committedFirstAkt = query.value(0).toInt();
        committedName = query.value(1).toString();
    }

    // Starts at -1, a value the column is never expected to hold, so a hook that never ran shows
    // up as -1 rather than as a plausible 0.
    int committedFirstAkt = -1;
    QString committedName;
};

class UserDataUpdateTest : public synctest::UpdateTest {
protected:
    // `watching` is built from references to the base fixture's database, user, messages and
    // notifications; the base class is constructed before this member, so those objects already
    // exist.
    UserDataUpdateTest() : watching(*database, user, messages, notifications) {}

    // Runs the request with the watching context in a session of its own.
    bool runUpdate() {
        // Exactly one request is queued per run. A success leaves the queue empty, and a failure
        // is expected to leave this caption in place.
        queue.Add(std::make_unique<protocol::TIMessage>(protocol::Request::UserData, Caption));
        SessionSettings settings;
        settings.clientId = synctest::ClientId;
        settings.fileVersion = QStringLiteral("9.0.0.0");
        settings.readTimeoutMs = 60000;
        // With a finite read timeout, a server that stops answering fails the test instead of
        // blocking it.
        settings.vault = vault;
        // The session and the runner both use `watching` rather than the fixture's own context, so
        // the committed-state hook fires during the run.
        ServerSession watchedSession(watching, dialUp, settings);
        QueueRunner runner(watching, watchedSession, queue);
        // Only the UserData kind gets a handler here; `Run` reports success or failure as its
        // result.
        runner.SetHandler(protocol::Request::UserData, &UserDataUpdate);
        return runner.Run();
    }

    // The VIP numbers are chosen so the stored free amount can be traced: 1500 in, 200 out, change
    // -50.
    protocol::TXMLUserInfoTyp sampleDocument() {
        protocol::TXMLUserInfoTyp info = protocol::NewUserInfo();
        info.Set_ID(4711); // the server's number; the client keeps its own
        info.Set_NAZEV(QStringLiteral("Zubní laboratoř Šťastný s.r.o."));
        info.Set_ULICE(QStringLiteral("Květná 12"));
        info.Set_MESTO(QStringLiteral("Brno"));
        info.Set_PSC(QStringLiteral("602 00"));
        info.Set_TEL1(QStringLiteral("+420 541 000 111"));
        info.Set_EMAIL(QStringLiteral("lab@example.cz"));
        info.Set_OP(3);
        info.Set_VIP_IN(1500);
        info.Set_VIP_OUT(200);
        info.Set_VIP_CHANGE(-50);
        return info;
    }

    // Reads one column of the client's own row 1. The column name is spliced into the SQL text, so
    // callers pass only literal column names.
    QVariant account(const char* column) {
        return scalar(QStringLiteral("select %1 from USER_REMOTE where ID = 1").arg(QLatin1String(column)));
    }

    StateWatchingContext watching;
};

TEST_F(UserDataUpdateTest, StoresTheAccountRowBeforeTheStateMovesOn) {
    writeDocument(QStringLiteral("UserInfo"), sampleDocument().ownerDocument());
    startFolderServer();

    ASSERT_TRUE(runUpdate());
    // An empty queue shows the request was taken off it only after it succeeded.
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(watching.captions.contains(QStringLiteral("Načtení uživatelských dat...")));
    // One step of one: the update runs as a single step.
    EXPECT_EQ(watching.StepsText(), QStringLiteral("1/1"));

    EXPECT_EQ(account("NAZEV").toString(), QStringLiteral("Zubní laboratoř Šťastný s.r.o."));
    EXPECT_EQ(account("ULICE").toString(), QStringLiteral("Květná 12"));
    EXPECT_EQ(account("MESTO").toString(), QStringLiteral("Brno"));
    EXPECT_EQ(account("PSC").toString(), QStringLiteral("602 00"));
    EXPECT_EQ(account("TEL1").toString(), QStringLiteral("+420 541 000 111"));
    EXPECT_EQ(account("EMAIL").toString(), QStringLiteral("lab@example.cz"));
    EXPECT_EQ(account("OP").toInt(), 3);
    // Derived as VIP_IN minus VIP_OUT minus VIP_CHANGE: 1500 - 200 - (-50) = 1350.
    EXPECT_EQ(account("VIP_FREE").toInt(), 1500 - 200 + 50);
    EXPECT_EQ(account("FIRST_AKT").toInt(), 1);
    // The server's ID 4711 is not used as a key: the data lands in row 1, and no row 4711 appears.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from USER_REMOTE where ID = 4711")).toInt(), 0);

    EXPECT_EQ(watching.userUpdatesStored, 1);
    // Read inside the hook, so this proves the row was committed before the state was told to move
    // on.
    EXPECT_EQ(watching.committedFirstAkt, 1);
    EXPECT_EQ(watching.committedName, QStringLiteral("Zubní laboratoř Šťastný s.r.o."));
    EXPECT_EQ(updateDatesAnnounced, 1);
}

// A failed run stores nothing and leaves the session state where it was.
struct FailureCase {
    // Becomes the gtest parameter name through the lambda at the end of the instantiation, so it
    // holds only letters, digits and underscores.
    const char* name;
    // Passed unchanged to the simulator; an empty string starts it without any scripted answer.
    const char* faults;
    // Optional change to the document before it is written; null when the failure comes from the
    // server instead.
    std::function<void(protocol::TXMLUserInfoTyp&)> spoil;
    QString shown; // the error the user reads; empty: any one
};

class UserDataFailureTest : public UserDataUpdateTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UserDataFailureTest, StoresNothingAndLeavesTheStateAlone) {
    protocol::TXMLUserInfoTyp info = sampleDocument();
    if (GetParam().spoil)
        GetParam().spoil(info);
    writeDocument(QStringLiteral("UserInfo"), info.ownerDocument());
    // The server serves the document, possibly spoiled, but answers according to the case's
    // `faults` string.
    startFolderServer(QString::fromUtf8(GetParam().faults));

    EXPECT_FALSE(runUpdate());
    // The request stays queued so that a later run can retry it.
    EXPECT_EQ(queue.Texts(), QStringList{Caption});
    ASSERT_EQ(messages.shown().size(), 1u);
    // An empty expected text accepts any wording, as in the over-long-name case, but the message
    // count above is still checked.
    if (!GetParam().shown.isEmpty()) {
        EXPECT_EQ(messages.shown()[0].text, GetParam().shown);
    }
    EXPECT_EQ(watching.userUpdatesStored, 0);
    EXPECT_EQ(updateDatesAnnounced, 0);
    // The row's starting values: 0 and null show that no partial store survived the failure.
    EXPECT_EQ(account("FIRST_AKT").toInt(), 0);
    EXPECT_TRUE(account("NAZEV").isNull());
}

// Each server case expects the generic prefix, a carriage return, and then the server's own text.
// The third case writes a 151-character name, which the case name says is longer than the column,
// so the store itself fails.
INSTANTIATE_TEST_SUITE_P(
    Answers, UserDataFailureTest,
    ::testing::Values(
        FailureCase{"refused", "refuse:24:403:Účet je zablokován.", nullptr,
                    QStringLiteral("Došlo k chybě!\rÚčet je zablokován.")},
        FailureCase{"message_in_place_of_the_data", "message-for:24:503:Údaje se připravují.",
                    nullptr, QStringLiteral("Došlo k chybě!\rÚdaje se připravují.")},
        FailureCase{"name_longer_than_the_column", "",
                    [](protocol::TXMLUserInfoTyp& i) { i.Set_NAZEV(QString(151, QLatin1Char('N'))); },
                    QString()}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Calls the handler directly, without a runner, on a session from `makeSession`. The expectations
// require it to return before showing any caption or reporting a store.
TEST_F(UserDataUpdateTest, DoesNothingWithoutAConnection) {
    protocol::TIMessage request(protocol::Request::UserData, Caption);
    UserDataUpdate(context, makeSession(), request);
    EXPECT_TRUE(context.captions.isEmpty());
    EXPECT_EQ(context.userUpdatesStored, 0);
}

} // namespace
