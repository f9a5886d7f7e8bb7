#pragma once

// Misbehaviour on request, so that a client's failure paths can be reached:
//   refuse:KIND:CODE:TEXT       answer KIND with the reply code CODE and TEXT, no data
//   message-for:KIND:CODE:TEXT  reply 0, then a Message (CODE, TEXT) in place of the data
//   delay:KIND:MS               wait MS milliseconds before answering KIND
//   cut:KIND:BYTES              send only BYTES bytes of the answer's block, then close
//   damage:KIND                 send the answer's block with a broken archive
//   hold:KIND:PATH              carry KIND out, then wait with its answer until the
//                               file PATH exists (and remove it): whoever watches
//                               the client can act while it waits
//   hold-request:KIND:PATH      wait with KIND until the file PATH exists (and remove
//                               it), then carry it out unless the client has left
//   hold-data:KIND:PATH         send the accepting reply to KIND, then wait with the
//                               data until the file PATH exists (and remove it)
//   once-FAULT                  the fault applies to the first such request only
//                               (counted over every session of the server)
// A request answered by refuse or message-for is not carried out.

#include <QList>
#include <QString>
#include <mutex>

namespace distributor {

enum class FaultType { Refuse, MessageFor, Delay, Cut, Damage, Hold, HoldRequest, HoldData };

struct Fault {
    FaultType type = FaultType::Refuse;
    qint32 requestKind = 0;
    qint32 code = 0;   // refuse, message-for
    QString text;      // refuse, message-for
    qint64 amount = 0; // delay: milliseconds; cut: bytes
    QString path;      // hold, hold-request, hold-data
    bool once = false; // only the first request it applies to
};

// Parses one --faults value: one or more faults separated by commas. A comma inside
// a text belongs to the text unless a fault name and ":" follow it.
bool ParseFaults(const QString& value, QList<Fault>* faults, QString* error);

// The faults that apply to one request kind.
class FaultPlan {
public:
    FaultPlan() = default;
    explicit FaultPlan(QList<Fault> faults);
    FaultPlan(const FaultPlan& other);
    FaultPlan& operator=(const FaultPlan& other);
    // The first fault of that type for the kind, or null. A fault given once
    // is found once.
    const Fault* find(qint32 requestKind, FaultType type) const;

private:
    QList<Fault> m_faults;
    // Which once-faults have been found; shared by the sessions' threads.
    mutable std::mutex m_mutex;
    mutable QList<bool> m_used;
};

} // namespace distributor
