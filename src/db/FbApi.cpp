/*
 * Wraps the Firebird client library's object interfaces for the rest of the database layer:
 * process-wide master, util and provider pointers, one reusable status wrapper per thread,
 * translation of a failed status into DbError, and Windows-1250 text conversion both ways. util()
 * and provider() go through master(), and toDbError decodes the formatted message with fromWire,
 * so it depends on the table cp1250() builds on first use.
 */
#include "FbApi.h"

#include <QHash>
#include <QStringDecoder>

namespace db::fb {

// Function-local statics are initialized once even when threads race, so each getter asks the
// library only on its first call.
Firebird::IMaster* master() {
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util() {
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

Firebird::IProvider* provider() {
    static Firebird::IProvider* p = master()->getDispatcher();
    return p;
}

namespace {
struct ThreadStatus {
    Status wrapper{master()->getStatus()};
    ~ThreadStatus() { wrapper.dispose(); }
};
} // namespace

// Each thread keeps one wrapper, disposed when the thread ends; init clears whatever its previous
// use left, so every caller of status() starts from a clean state.
Status* status() {
    thread_local ThreadStatus ts;
    ts.wrapper.init();
    return &ts.wrapper;
}

DbError toDbError(Firebird::IStatus* st) {
    char buffer[4096];
    util()->formatStatus(buffer, sizeof buffer, st);
    // The message is cut at the first zero byte or at the buffer's end, whichever comes first.
    const QString text = fromWire(buffer, qstrnlen(buffer, sizeof buffer));
    long gds = 0;
    const intptr_t* errors = st->getErrors();
    // Only a status vector whose first entry is isc_arg_gds carries an error code in its next
    // entry; otherwise the code and the SQL code both stay 0.
    if (errors && errors[0] == isc_arg_gds)
        gds = static_cast<long>(errors[1]);
    const int sqlCode = gds ? isc_sqlcode(errors) : 0;
    const DbError error(text, sqlCode, gds);
    // A row another workstation is changing: said in the user's words first.
    if (error.isLockConflict())
        return DbError(DbError::lockConflictText() + QLatin1Char('\r') + text, sqlCode, gds);
    return error;
}

void rethrow(const Firebird::FbException& e) {
    throw toDbError(e.getStatus());
}

namespace {
// Windows-1250 is a single-byte code page: a table built once from Qt's codec
// makes per-field conversions cheap (a catalog fetch converts millions of texts).
struct Cp1250Table {
    char16_t toUnicode[256];
    QHash<char16_t, char> fromUnicode;
    Cp1250Table() {
        QStringDecoder decoder("windows-1250");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString ch = decoder(QByteArrayView(&byte, 1));
            // A byte that decodes to nothing becomes U+FFFD and is kept out of the reverse map, so
            // toWire rejects that character.
            toUnicode[b] = ch.isEmpty() ? u'\uFFFD' : ch.at(0).unicode();
            if (toUnicode[b] != u'\uFFFD')
                fromUnicode.insert(toUnicode[b], byte);
        }
    }
};
const Cp1250Table& cp1250() {
    static const Cp1250Table table;
    return table;
}
} // namespace

QByteArray toWire(const QString& text) {
    const Cp1250Table& table = cp1250();
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // ASCII passes through unchanged; a character outside the BMP arrives as two surrogate
        // units, neither in the map, so it throws.
        if (u < 0x80) {
            *out++ = static_cast<char>(u);
            continue;
        }
        auto it = table.fromUnicode.constFind(u);
        if (it == table.fromUnicode.constEnd())
            throw DbError(QStringLiteral("Text contains characters that the database character "
                                         "set (Windows-1250) cannot hold: %1")
                              .arg(text.left(80)));
        *out++ = it.value();
    }
    return bytes;
}

QString fromWire(const char* data, qsizetype size) {
    const Cp1250Table& table = cp1250();
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = QChar(table.toUnicode[static_cast<unsigned char>(data[i])]);
    return text;
}

} // namespace db::fb
