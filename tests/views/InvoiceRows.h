#pragma once

// Invoice rows of a test, with due dates relative to today (the database
// counts the days past due from today).

#include "support/AppFixtures.h"

#include <QDate>
#include <QDateTime>

namespace viewstest {

struct InvoiceRow {
    int id;
    const char* doklad;
    int issuedDaysAgo;
    int dueInDays; // negative: past due
    double sumaDph;
    double sumaUhr;
    int dobropis;
};

inline QDateTime DaysFromToday(int days) {
    return QDateTime(QDate::currentDate().addDays(days), QTime(0, 0));
}

inline void AddInvoice(db::Database& database, int account, const InvoiceRow& row) {
    testsupport::Exec(
        database,
        QStringLiteral("insert into FAKTURA (ID_FAKTURA, DOKLAD, DATUM_F, DATUM_SPL, DATUM_ZAPL, "
                       "SUMA_DPH, SUMA_UHR, DOBROPIS, USER_REMOTE_ID) values (:id, :doklad, :f, "
                       ":spl, :zapl, :dph, :uhr, :dobropis, :ur)"),
        {{"id", row.id},
         {"doklad", QString::fromUtf8(row.doklad)},
         {"f", DaysFromToday(-row.issuedDaysAgo)},
         {"spl", DaysFromToday(row.dueInDays)},
         {"zapl", row.sumaUhr == row.sumaDph ? QVariant(DaysFromToday(row.dueInDays - 1))
                                             : QVariant()},
         {"dph", row.sumaDph},
         {"uhr", row.sumaUhr},
         {"dobropis", row.dobropis},
         {"ur", account}});
}

// One of each kind of document, newest first by id.
enum InvoiceId { Paid = 1, OpenNotDue, SevenDaysLate, EightDaysLate, CreditPaid, CreditLate };

inline const InvoiceRow StandardInvoices[] = {
    {Paid, "FV-1001", 60, -30, 1000.0, 1000.0, 0},
    {OpenNotDue, "FV-1002", 50, 10, 500.0, 0.0, 0},
    {SevenDaysLate, "FV-1003", 40, -7, 700.0, 0.0, 0},
    {EightDaysLate, "FV-1004", 30, -8, 800.0, 300.0, 0},
    {CreditPaid, "DB-2001", 20, -5, -200.0, -200.0, 1},
    {CreditLate, "DB-2002", 10, -20, 300.0, 100.0, 1},
};
// Unpaid: 500 + 700 + 500 + 200; more than a week overdue: 500 + 200.
constexpr double StandardUnpaid = 1900.0;
constexpr double StandardOverdue = 700.0;

inline void AddStandardInvoices(db::Database& database, int account) {
    for (const InvoiceRow& row : StandardInvoices)
        AddInvoice(database, account, row);
}

} // namespace viewstest
