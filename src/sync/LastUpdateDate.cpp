/*
 * Reads an account's last server update date of a kind through the GET_AKTUALIZACE_ID procedure's
 * DATUM_REMOTE output. It returns the date either as a value or as text in the program's date
 * format.
 */
#include "sync/LastUpdateDate.h"

#include "db/StoredProc.h"
#include "util/ProgramValues.h"

namespace synchro {

QDateTime LastUpdateDateTime(db::StoredProc& procedure, int accountId, int kind) {
    procedure.setProcedureName(QStringLiteral("GET_AKTUALIZACE_ID"));
    procedure.clearParams();
    procedure.setParam(QStringLiteral("ID_UR"), accountId);
    procedure.setParam(QStringLiteral("ID_CIS_AKT"), kind);
    procedure.execProc();
    const QVariant date = procedure.param(QStringLiteral("DATUM_REMOTE"));
    // A null or invalid output gives an invalid QDateTime, which callers treat as "no update yet".
    if (date.isNull() || !date.isValid())
        return QDateTime();
    return date.toDateTime();
}

QString LastUpdateDate(db::StoredProc& procedure, int accountId, int kind, bool quoted) {
    const QDateTime date = LastUpdateDateTime(procedure, accountId, kind);
    if (!date.isValid())
        return QStringLiteral("null");
    const QString text = util::AppFormatSettings().formatDateTime(date);
    return quoted ? QLatin1Char('\'') + text + QLatin1Char('\'') : text;
}

} // namespace synchro
