#include "sync/QueueRunner.h"

#include "protocol/RequestKinds.h"
#include "sync/Akce.h"
#include "sync/HandlerContext.h"
#include "sync/ServerSession.h"
#include "util/ErrorBoundary.h"
#include "util/UserMessages.h"

namespace synchro {

QueueRunner::QueueRunner(HandlerContext& context, ServerSession& session, TAkce& queue)
    : m_context(context), m_session(session), m_queue(queue) {}

void QueueRunner::SetHandler(qint32 kind, RequestHandler handler) {
    m_handlers[kind] = std::move(handler);
}

bool QueueRunner::Run() {
    m_running = true;
    m_failure = RunFailure::None;
    m_context.TakeClearQueue(); // a request of an earlier run does not carry over
    m_dropped.clear();
    bool failed = false;
    QString errorText;
    const auto fail = [&](const QString& text) {
        // The first error is the one the user needs; what follows it is its echo.
        if (!failed)
            errorText = text;
        failed = true;
    };

    try {
        runQueue();
    } catch (const std::exception& error) {
        fail(util::ErrorText(error));
    } catch (...) {
        fail(QStringLiteral("Neočekávaná chyba."));
    }
    if (failed && m_failure == RunFailure::None)
        m_failure = RunFailure::HandlerFailed;

    // The session never stays open after a run, whatever happened in it.
    const bool failedBefore = failed;
    try {
        m_session.ServerLogout();
    } catch (const std::exception& error) {
        fail(util::ErrorText(error));
    } catch (...) {
        fail(QStringLiteral("Neočekávaná chyba."));
    }
    if (failed && !failedBefore && m_failure == RunFailure::None)
        m_failure = RunFailure::LogoutFailed;
    // "Hotovo." only when the whole queue was worked off; otherwise the line
    // says that requests are left.
    m_context.SetActionCaption(m_failure == RunFailure::None
                                   ? QStringLiteral("Hotovo.")
                                   : QStringLiteral("Nedokončeno, požadavky zůstaly ve frontě."));
    m_running = false;

    // The user learns which requests (which orders) the server's refusal took
    // out of the queue: they were not done and are not queued any more.
    if (failed && !m_dropped.isEmpty())
        m_context.Messages().error(errorText + QStringLiteral("\r\r") + DroppedRequestsText(m_dropped));
    else if (failed)
        m_context.Messages().error(errorText);
    else if (!m_dropped.isEmpty())
        m_context.Messages().warning(DroppedRequestsText(m_dropped));
    return !failed;
}

void QueueRunner::runQueue() {
    bool loggedIn = false;
    try {
        loggedIn = m_session.ServerLogin();
    } catch (...) {
        switch (m_session.LastLogin()) {
        case ServerSession::LoginOutcome::Unreachable:
            m_failure = RunFailure::Unreachable;
            break;
        case ServerSession::LoginOutcome::Refused:
            m_failure = RunFailure::LoginRefused;
            break;
        default:
            m_failure = RunFailure::LoginFailed;
            break;
        }
        throw;
    }
    if (!loggedIn) {
        m_failure = RunFailure::Unreachable;
        return;
    }

    const auto system = m_handlers.find(protocol::Request::SystemScripts);
    if (system != m_handlers.end()) {
        protocol::TIMessage request(protocol::Request::SystemScripts, QStringLiteral("RemoteSQL"));
        runHandler(system->second, request);
    }

    // Only the requests queued when the run began; each is deleted by identity, so
    // that a request removed from the queue meanwhile does not take another with it.
    const int count = m_queue.Count();
    for (int i = 0; i < count && m_queue.Count() > 0; ++i) {
        m_context.ResetProgress();
        protocol::TIMessage* request = &m_queue.Item(0);
        const qint32 kind = request->Message().ID();
        const auto handler = m_handlers.find(kind);
        if (handler == m_handlers.end()) {
            // This program cannot do such a request (a kind of a newer or an older
            // version): kept, it would stop every later run at the same place.
            const QString text = QStringLiteral("Požadavek \"%1\" nelze zpracovat, byl odebrán z fronty.")
                                     .arg(request->Message().TEXT());
            m_context.LogLine(text, LogKind::Error);
            m_context.ReportHandledFailure(text);
        } else {
            runHandler(handler->second, *request);
        }
        const int index = m_queue.IndexOf(request);
        if (index >= 0)
            m_queue.Delete(index);
    }
}

void QueueRunner::runHandler(const RequestHandler& handler, protocol::TIMessage& request) {
    try {
        handler(m_context, m_session, request);
    } catch (...) {
        m_failure = RunFailure::HandlerFailed;
        m_context.ShowProgress(); // the count where the handler stopped
        if (m_observer)
            m_observer(request, false);
        if (m_context.TakeClearQueue())
            dropQueue();
        throw;
    }
    if (m_observer)
        m_observer(request, true);
    if (m_context.TakeClearQueue())
        dropQueue();
}

void QueueRunner::dropQueue() {
    const QStringList captions = m_queue.Texts();
    for (const QString& caption : captions)
        m_context.LogLine(QStringLiteral("Odebráno z fronty: ") + caption, LogKind::Refused);
    m_dropped += captions;
    m_queue.Clear();
}

QString DroppedRequestsText(const QStringList& captions) {
    return QStringLiteral("Z fronty byly odebrány tyto požadavky, neproběhly:\r") +
           captions.join(QLatin1Char('\r'));
}

} // namespace synchro
