#pragma once

// Thin access to the Firebird 3 client library (object-oriented API). Everything
// above this file speaks QString/QVariant; everything below it speaks Firebird.

#include "DbError.h"

#include <QByteArray>
#include <QString>
#include <firebird/Interface.h>

namespace db::fb {

using Status = Firebird::ThrowStatusWrapper;

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* provider();

// A status wrapper for the calling thread, cleared before it is handed out.
Status* status();

// Converts a Firebird failure into DbError with the database's own message text.
[[noreturn]] void rethrow(const Firebird::FbException& e);
DbError toDbError(Firebird::IStatus* status);

// Runs f(status) and turns Firebird exceptions into DbError.
template <class F> auto call(F&& f) -> decltype(f(status())) {
    Status* st = status();
    try {
        return f(st);
    } catch (const Firebird::FbException& e) {
        rethrow(e);
    }
}

// Text crossing the connection is Windows-1250 (lc_ctype of every attachment).
QByteArray toWire(const QString& text); // throws DbError when a character does not fit
QString fromWire(const char* data, qsizetype size);
inline QString fromWire(const QByteArray& b) {
    return fromWire(b.constData(), b.size());
}

// Firebird character-set ids that matter to conversions.
constexpr unsigned CharsetNone = 0;
constexpr unsigned CharsetOctets = 1;

} // namespace db::fb
