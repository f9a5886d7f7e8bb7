// The queue runner in real sessions with the distributor's simulator.

#include "sync/QueueRunner.h"

#include "protocol/RequestKinds.h"
#include "sync/Akce.h"
#include "sync/SessionFixture.h"

#include <cerrno>

using namespace synchro;
using protocol::TIMessage;

namespace {

// Fixture for the runner tests. Requests go into `queue`, the runner is built over the fixture's
// recording context and a fresh session, and `ran` collects the text of every request a handler
// was called with, in call order.
class QueueRunnerTest : public synctest::SessionTest {
protected:
    // The queue takes ownership of the message; requests run in the order they were added.
    void queueRequest(qint32 kind, const QString& text) {
        queue.Add(std::make_unique<TIMessage>(kind, text));
    }

    // Each call replaces the previous runner and session. One fetch handler is installed for four
    // kinds, and ProgramVersion is not among them, which the test for a request without a handler
    // relies on. The returned reference is owned by `runner`.
    QueueRunner& makeRunner() {
        runner = std::make_unique<QueueRunner>(context, makeSession(), queue);
        // A handler as simple as they come: fetch the data, fail on a refusal.
        const RequestHandler fetch = [this](HandlerContext& c, ServerSession& s, TIMessage& request) {
            // The text is recorded before the connection check, so `ran` also lists calls that did
            // nothing. The tests expect "RemoteSQL" ahead of the queued texts, so the runner calls
            // one of these handlers before the queue.
            ran << request.Message().TEXT();
            // The runner reports Running only while a run is in progress; the tests check it is
            // false again once Run returns.
            EXPECT_TRUE(runner->Running());
            if (!s.Connected())
                return;
            c.SetActionCaption(request.Message().TEXT());
            const TRetStdXMLRec result = s.RequestData(request);
            // RequireAccepted throws SessionError on a refusal (see the session tests). The runner
            // turns that into HandlerFailed, and the steps below are then skipped.
            RequireAccepted(result.Msg);
            // One step of a maximum of one, so StepsText reads "1/1" after any handler that got
            // its data.
            c.SetStepMaximum(1);
            c.StepProgress();
        };
        for (qint32 kind : {protocol::Request::SystemScripts, protocol::Request::PriceList,
                            protocol::Request::UserData, protocol::Request::Discounts})
            runner->SetHandler(kind, fetch);
        return *runner;
    }

    // The runner holds this queue by reference. It is declared before `runner`, so members are
    // destroyed in reverse order and the runner goes first.
    TAkce queue;
    std::unique_ptr<QueueRunner> runner;
    QStringList ran;
};

// A clean run: the system operation runs first, then the queued requests in the order added. Each
// one leaves the queue, the session is logged out, and nothing is shown to the user.
TEST_F(QueueRunnerTest, RunsSystemOperationsThenEveryRequestAndDeletesThem) {
    startServer();
    queueRequest(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
    queueRequest(protocol::Request::PriceList, QStringLiteral("Akt. ceníku"));
    QueueRunner& r = makeRunner();
    EXPECT_TRUE(r.Run());
    EXPECT_FALSE(r.Running());
    EXPECT_EQ(ran, (QStringList{QStringLiteral("RemoteSQL"), QStringLiteral("Akt. uživatele"),
                                QStringLiteral("Akt. ceníku")}));
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(messages.shown().empty());
    // The runner logs out at the end of the run, so the Exit Message is the last line in the log.
    EXPECT_EQ(context.lines.back().text, QStringLiteral("Exit"));
    EXPECT_EQ(context.ActionCaption(), QStringLiteral("Hotovo."));
    EXPECT_FALSE(session->Connected());
    // Left by the price list handler, the last to run: one step of one.
    EXPECT_EQ(context.StepsText(), QStringLiteral("1/1"));
    EXPECT_EQ(r.Failure(), RunFailure::None);
}

TEST_F(QueueRunnerTest, ARefusedRequestStopsTheRunAndStaysQueuedWithTheLaterOnes) {
    // The simulator refuses the price list.
    distributor::Options options = synctest::SimulatorOptions();
    QString error;
    // The fault makes the simulator refuse the price list request. If parsing fails, ASSERT stops
    // the test here with `error` untouched by later code.
    ASSERT_TRUE(distributor::ParseFaults(QStringLiteral("refuse:7:412:Ceník není k dispozici."),
                                         &options.faults, &error));
    startServer(options);

    queueRequest(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
    queueRequest(protocol::Request::PriceList, QStringLiteral("Akt. ceníku"));
    queueRequest(protocol::Request::Discounts, QStringLiteral("Akt. rabatů"));
    QueueRunner& r = makeRunner();
    EXPECT_FALSE(r.Run());

    // Only the accepted user data request was removed. The refused request and everything behind
    // it stay queued in their order.
    EXPECT_EQ(queue.Texts(), (QStringList{QStringLiteral("Akt. ceníku"), QStringLiteral("Akt. rabatů")}));
    // The discounts handler was never called: the run stops at the first failing handler.
    EXPECT_EQ(ran.last(), QStringLiteral("Akt. ceníku"));
    EXPECT_EQ(r.Failure(), RunFailure::HandlerFailed);
    // The error reaches the user once, with the server's text.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Error);
    // The same "Došlo k chybě!\r" prefix that RequireAccepted puts before the server's text.
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Došlo k chybě!\rCeník není k dispozici."));
    EXPECT_EQ(context.ActionCaption(), QStringLiteral("Nedokončeno, požadavky zůstaly ve frontě."));
    EXPECT_FALSE(r.Running());
    EXPECT_FALSE(session->Connected());

    // The session was closed with the Exit Message all the same.
    EXPECT_EQ(context.lines.back().text, QStringLiteral("Exit"));
    // The server is stopped before its log is read, so the Exit it received is already written.
    const QString log = stopServerAndReadLog();
    EXPECT_TRUE(log.contains(QStringLiteral("request -1 \"Exit\""))) << log.toStdString();
}

// A refused login: no handler runs, not even the system operation, and both requests stay.
TEST_F(QueueRunnerTest, ARefusedLoginKeepsTheWholeQueue) {
    startServer();
    // This overwrites the account that startServer just set, keeping the port but giving a wrong
    // password.
    setAccount(server->port(), synctest::Login, QStringLiteral("špatné heslo"));
    queueRequest(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
    queueRequest(protocol::Request::PriceList, QStringLiteral("Akt. ceníku"));
    QueueRunner& r = makeRunner();
    EXPECT_FALSE(r.Run());
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_EQ(r.Failure(), RunFailure::LoginRefused);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Došlo k chybě!\rNeplatné přihlašovací jméno nebo heslo."));
    EXPECT_EQ(context.ActionCaption(), QStringLiteral("Nedokončeno, požadavky zůstaly ve frontě."));
    // The refused login closed the connection: there is no Exit to send.
    EXPECT_EQ(context.find(QStringLiteral("Exit")), nullptr);
}

// No server is started here, so the fixture has no log file to close. Run returns true because
// offering dial-up is not treated as an error, yet Failure still tells that nothing ran.
TEST_F(QueueRunnerTest, AnUnreachableServerWithDialUpOffersItWithoutAnErrorBox) {
    setAccount(synctest::ClosedPort(), synctest::Login, synctest::Password);
    dialUp.available = true;
    queueRequest(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
    QueueRunner& r = makeRunner();
    EXPECT_TRUE(r.Run());
    EXPECT_EQ(r.Failure(), RunFailure::Unreachable); // no error box, but nothing was done
    EXPECT_EQ(context.dialUpOpened, 1);
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(context.ActionCaption(), QStringLiteral("Nedokončeno, požadavky zůstaly ve frontě."));
    // Nothing was connected, so no hang-up is expected.
    EXPECT_EQ(context.dialUpHangUps, 0);
}

TEST_F(QueueRunnerTest, AnUnreachableServerWithoutDialUpIsAnError) {
    const int port = synctest::ClosedPort();
    setAccount(port, synctest::Login, synctest::Password);
    queueRequest(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
    QueueRunner& r = makeRunner();
    EXPECT_FALSE(r.Run());
    EXPECT_EQ(r.Failure(), RunFailure::Unreachable);
    EXPECT_EQ(queue.Count(), 1);
    // The user reads what happened and what to check, in Czech.
    ASSERT_EQ(messages.shown().size(), 1u);
    // The expected text embeds the port and the ECONNREFUSED value from <cerrno>, so it holds
    // whatever that errno number is on the platform.
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Nelze navázat spojení.\n\rServer 127.0.0.1, port %1: Server spojení "
                             "odmítl (na zadaném portu nic neběží), chyba č. %2.\rZkontrolujte "
                             "server a port účtu (Program → Uživatelské účty) a připojení k síti.")
                  .arg(port)
                  .arg(ECONNREFUSED));
    EXPECT_EQ(context.ActionCaption(), QStringLiteral("Nedokončeno, požadavky zůstaly ve frontě."));
}

TEST_F(QueueRunnerTest, ARequestDeletedByItsHandlerIsNotDeletedTwice) {
    startServer();
    queueRequest(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
    queueRequest(protocol::Request::PriceList, QStringLiteral("Akt. ceníku"));
    queueRequest(protocol::Request::Discounts, QStringLiteral("Akt. rabatů"));
    QueueRunner& r = makeRunner();
    // This handler removes its own request from the queue (as a user might while it
    // runs); the runner must not delete the next request in its place.
    r.SetHandler(protocol::Request::UserData, [this](HandlerContext&, ServerSession&, TIMessage& request) {
        ran << request.Message().TEXT();
        queue.Delete(queue.IndexOf(&request));
    });
    EXPECT_TRUE(r.Run());
    EXPECT_EQ(ran, (QStringList{QStringLiteral("RemoteSQL"), QStringLiteral("Akt. uživatele"),
                                QStringLiteral("Akt. ceníku"), QStringLiteral("Akt. rabatů")}));
    // With all three requests run and the queue empty, the runner did not delete the price list
    // request in place of the one the handler already removed.
    EXPECT_EQ(queue.Count(), 0);
}

// A kind this program has no handler for (a program version download, say)
// leaves the queue with its message; the requests behind it run.
TEST_F(QueueRunnerTest, ARequestWithoutAHandlerLeavesTheQueueAndTheRunGoesOn) {
    startServer();
    // No handler was installed for this kind by makeRunner.
    queueRequest(protocol::Request::ProgramVersion, QStringLiteral("Akt. verze programu"));
    queueRequest(protocol::Request::PriceList, QStringLiteral("Akt. ceníku"));
    QueueRunner& r = makeRunner();
    EXPECT_TRUE(r.Run());
    EXPECT_EQ(r.Failure(), RunFailure::None);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("RemoteSQL"), QStringLiteral("Akt. ceníku")}));
    EXPECT_EQ(queue.Count(), 0);
    // The request without a handler is counted as one handled failure, yet Failure stays None and
    // Run returns true.
    EXPECT_EQ(context.HandledFailures(), 1);
    const QString text =
        QStringLiteral("Požadavek \"Akt. verze programu\" nelze zpracovat, byl odebrán z fronty.");
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Error);
    EXPECT_EQ(messages.shown()[0].text, text);
    // The same text is also logged as an Error line, not just shown in the box.
    ASSERT_NE(context.find(text), nullptr);
    EXPECT_EQ(context.find(text)->kind, LogKind::Error);
    // The run still ended with a logout after the skipped request.
    EXPECT_EQ(context.lines.back().text, QStringLiteral("Exit"));
}

// A handler that learns the server no longer knows what the queue is about
// empties it; each dropped request is logged and named in the failure message.
TEST_F(QueueRunnerTest, AnEmptiedQueueNamesEveryDroppedRequest) {
    startServer();
    queueRequest(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
    queueRequest(protocol::Request::Discounts, QStringLiteral("Akt. rabatů"));
    queueRequest(protocol::Request::PriceList, QStringLiteral("Akt. ceníku"));
    QueueRunner& r = makeRunner();
    // The handler empties the queue through its context and then throws a refusal. The queue is
    // emptied including the request that is running, and the requests behind it never run.
    r.SetHandler(protocol::Request::UserData, [](HandlerContext& c, ServerSession&, TIMessage&) {
        c.ClearQueue();
        throw RefusedError(QStringLiteral("Neznámá objednávka."));
    });
    EXPECT_FALSE(r.Run());
    EXPECT_EQ(queue.Count(), 0);
    const QStringList dropped = {QStringLiteral("Akt. uživatele"), QStringLiteral("Akt. rabatů"),
                                 QStringLiteral("Akt. ceníku")};
    // DroppedRequests keeps the queue order, not the order of kinds.
    EXPECT_EQ(r.DroppedRequests(), dropped);
    for (const QString& caption : dropped) {
        const auto* line = context.find(QStringLiteral("Odebráno z fronty: ") + caption);
        ASSERT_NE(line, nullptr) << caption.toStdString();
        EXPECT_EQ(line->kind, LogKind::Refused);
    }
    ASSERT_EQ(messages.shown().size(), 1u);
    // The failure message is the server's text, a blank line (two CRs), then each dropped caption
    // separated by CR.
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Došlo k chybě!\rNeznámá objednávka.\r\rZ fronty byly odebrány tyto "
                             "požadavky, neproběhly:\rAkt. uživatele\rAkt. rabatů\rAkt. ceníku"));
}

// A login that breaks off before reaching the server for another reason than
// the network is neither an unreachable server nor a refusal.
TEST_F(QueueRunnerTest, ALoginThatCannotStartIsALoginFailure) {
    startServer();
    queueRequest(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
    // This bypasses makeRunner, so no handlers are installed. The 9-character client id differs in
    // length from the fixture's 15, so the login stops before anything is sent.
    runner = std::make_unique<QueueRunner>(context, makeSession("TOO-SHORT"), queue);
    EXPECT_FALSE(runner->Run());
    EXPECT_EQ(session->LastLogin(), ServerSession::LoginOutcome::Failed);
    EXPECT_EQ(runner->Failure(), RunFailure::LoginFailed);
    EXPECT_EQ(queue.Count(), 1);
    // The simulator never logged a connection, so the failure happened on the client side.
    EXPECT_FALSE(stopServerAndReadLog().contains(QStringLiteral("connected")));
}

// The observer hears of every handler once it has run, with what the handler
// left on the gauges; a failing handler is reported as failed before the run ends.
TEST_F(QueueRunnerTest, TheObserverHearsEveryHandlerWithItsOutcome) {
    distributor::Options options = synctest::SimulatorOptions();
    QString error;
    ASSERT_TRUE(distributor::ParseFaults(QStringLiteral("refuse:16:412:Rabaty nejsou."),
                                         &options.faults, &error));
    startServer(options);
    queueRequest(protocol::Request::UserData, QStringLiteral("Akt. uživatele"));
    queueRequest(protocol::Request::Discounts, QStringLiteral("Akt. rabatů"));
    queueRequest(protocol::Request::PriceList, QStringLiteral("Akt. ceníku"));
    QueueRunner& r = makeRunner();
    QStringList heard;
    // Called after each handler with that handler's request and outcome. StepsText is read at call
    // time, so it shows what the handler left on the step gauge.
    r.SetActionObserver([&](const TIMessage& request, bool succeeded) {
        heard << QStringLiteral("%1 %2 %3")
                     .arg(request.Message().TEXT(), context.StepsText(),
                          succeeded ? QStringLiteral("ok") : QStringLiteral("failed"));
    });
    EXPECT_FALSE(r.Run());
    // The discounts handler threw in RequireAccepted before touching the gauge, yet it reads
    // "0/0". The runner therefore resets the step gauge before each handler. The price list is
    // never heard of, because the run stopped.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("RemoteSQL 1/1 ok"),
                                  QStringLiteral("Akt. uživatele 1/1 ok"),
                                  QStringLiteral("Akt. rabatů 0/0 failed")}));
    EXPECT_EQ(r.Failure(), RunFailure::HandlerFailed);
    // The login itself succeeded even though the run failed.
    EXPECT_EQ(session->LastLogin(), ServerSession::LoginOutcome::LoggedIn);
}

} // namespace
