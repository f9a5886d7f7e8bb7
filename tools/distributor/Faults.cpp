/*
 * Parses the --faults option into Fault records and keeps them in a FaultPlan, which request
 * handlers query by request kind and fault type. ParseFaults splits the option at commas that
 * start a new fault and hands each piece to parseOne. parseOne checks the name, the number of
 * fields and each field's range. FaultPlan guards its once-used flags with a mutex, because
 * sessions on different threads share one plan.
 */
#include "distributor/Faults.h"

#include "distributor/ReplyCodes.h"

#include <QRegularExpression>

namespace distributor {

namespace {

struct FaultName {
    const char* name;
    FaultType type;
};

// Names are compared whole, so "hold" never matches "hold-request". Every name here must also
// appear in ParseFaults' separator pattern, or a comma before it would not start a new fault.
constexpr FaultName FaultNames[] = {{"refuse", FaultType::Refuse},
                                    {"message-for", FaultType::MessageFor},
                                    {"delay", FaultType::Delay},
                                    {"cut", FaultType::Cut},
                                    {"damage", FaultType::Damage},
                                    {"hold", FaultType::Hold},
                                    {"hold-request", FaultType::HoldRequest},
                                    {"hold-data", FaultType::HoldData}};

// Fails on text that is not an integer or on a value below min. The value is written even when the
// check fails.
bool parseNumber(const QString& text, qint64 min, qint64* value) {
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok && *value >= min;
}

bool parseOne(const QString& given, Fault* fault, QString* error) {
    static const QString Once = QStringLiteral("once-");
    fault->once = given.startsWith(Once);
    const QString item = fault->once ? given.mid(Once.size()) : given;
    const qsizetype colon = item.indexOf(QLatin1Char(':'));
    const QString name = item.left(colon);
    const FaultName* known = nullptr;
    for (const FaultName& candidate : FaultNames) {
        if (name == QLatin1String(candidate.name))
            known = &candidate;
    }
    // With no colon, left(-1) returns the whole item, so "damage" alone is refused here even
    // though the name is known. An empty item is refused as unknown.
    if (!known || colon < 0) {
        *error = QStringLiteral("unknown fault \"%1\"").arg(item);
        return false;
    }
    fault->type = known->type;
    // Texts and paths may hold colons, so a refusal is split into three parts
    // only, a hold into two.
    const int parts = (known->type == FaultType::Refuse || known->type == FaultType::MessageFor) ? 3
                      : known->type == FaultType::Damage                                         ? 1
                                                         : 2;
    // For example, "refuse:7:5:a:b" splits into 7, 5, a and b. The first two fields are kept, and
    // section(':', 2) rejoins the rest into the text "a:b".
    QStringList fields = item.mid(colon + 1).split(QLatin1Char(':'));
    if (fields.size() > parts)
        fields = fields.mid(0, parts - 1)
                 << item.mid(colon + 1).section(QLatin1Char(':'), parts - 1);
    if (fields.size() != parts) {
        *error = QStringLiteral("fault \"%1\" needs %2 field(s) after its name")
                     .arg(item, QString::number(parts));
        return false;
    }
    qint64 kind = 0;
    if (!parseNumber(fields[0], -1, &kind) || !IsKnownRequest(qint32(kind)) ||
        kind == Request::Exit) {
        *error = QStringLiteral("fault \"%1\": \"%2\" is not a request kind").arg(item, fields[0]);
        return false;
    }
    fault->requestKind = qint32(kind);
    switch (known->type) {
    case FaultType::Refuse:
    case FaultType::MessageFor: {
        qint64 code = 0;
        // Accepts any 32-bit value except 0. The upper bound is checked here because parseNumber
        // only takes a lower one.
        if (!parseNumber(fields[1], INT32_MIN, &code) || code == 0 || code > INT32_MAX) {
            *error = QStringLiteral("fault \"%1\": the code must be a non-zero integer").arg(item);
            return false;
        }
        if (known->type == FaultType::MessageFor && !RequestHasDataDocument(fault->requestKind)) {
            *error = QStringLiteral("fault \"%1\": request %2 has no data document")
                         .arg(item, QString::number(kind));
            return false;
        }
        fault->code = qint32(code);
        fault->text = fields[2];
        break;
    }
    case FaultType::Delay:
    case FaultType::Cut:
        if (!parseNumber(fields[1], 0, &fault->amount)) {
            *error = QStringLiteral("fault \"%1\": \"%2\" is not a count").arg(item, fields[1]);
            return false;
        }
        break;
    case FaultType::Damage:
        break;
    case FaultType::Hold:
    case FaultType::HoldRequest:
    case FaultType::HoldData:
        if (fields[1].isEmpty()) {
            *error = QStringLiteral("fault \"%1\": the path is empty").arg(item);
            return false;
        }
        fault->path = fields[1];
        break;
    }
    return true;
}

} // namespace

// The lookahead splits only at commas followed by a fault name and a colon, so
// "refuse:7:5:a,b,delay:7:200" yields "refuse:7:5:a,b" and "delay:7:200". An empty value still
// yields one empty item, which parseOne rejects. Faults are appended in order, and parsing stops
// at the first bad one.
bool ParseFaults(const QString& value, QList<Fault>* faults, QString* error) {
    static const QRegularExpression separator(QStringLiteral(
        ",(?=(once-)?(refuse|message-for|delay|cut|damage|hold|hold-request|hold-data):)"));
    for (const QString& item : value.split(separator)) {
        Fault fault;
        if (!parseOne(item.trimmed(), &fault, error))
            return false;
        faults->append(fault);
    }
    return true;
}

FaultPlan::FaultPlan(QList<Fault> faults)
    : m_faults(std::move(faults)), m_used(m_faults.size(), false) {}

// The mutex cannot be copied, so the members start default-constructed and the assignment copies
// the faults and the used flags.
FaultPlan::FaultPlan(const FaultPlan& other) {
    *this = other;
}

FaultPlan& FaultPlan::operator=(const FaultPlan& other) {
    if (this == &other)
        return *this;
    // Locks both plans together in a deadlock-free order. The self-check above is needed because
    // the same mutex would otherwise be locked twice.
    std::scoped_lock lock(m_mutex, other.m_mutex);
    m_faults = other.m_faults;
    m_used = other.m_used;
    return *this;
}

const Fault* FaultPlan::find(qint32 requestKind, FaultType type) const {
    std::lock_guard lock(m_mutex);
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        const Fault& fault = m_faults[i];
        if (fault.requestKind != requestKind || fault.type != type)
            continue;
        // A once-fault is marked used under the lock as it is returned, so among concurrent
        // sessions only one gets it. Later calls skip it and may find a later fault of the same
        // kind and type.
        if (fault.once) {
            if (m_used[i])
                continue;
            m_used[i] = true;
        }
        return &fault;
    }
    return nullptr;
}

} // namespace distributor
