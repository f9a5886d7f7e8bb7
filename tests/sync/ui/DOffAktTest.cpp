// The offline update dialog over two real database files: its texts, a
// refused source and a run, as the user sees them.

#include "sync/ui/DOffAkt.h"

#include "db/Statement.h"
#include "db/TransactionScope.h"
#include "support/QtPrinters.h"
#include "support/TestDatabase.h"
#include "util/ChangeNotifications.h"
#include "util/UserMessages.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Runs one statement in a transaction of its own. Later steps read these rows, so the scope must
// leave them committed when the function returns.
void execute(db::Database& database, const QString& sql) {
    db::Transaction transaction(database);
    db::TransactionScope scope(transaction);
    db::Statement statement(database, transaction);
    statement.setSql(sql);
    statement.execute();
}

class DOffAktTest : public ::testing::Test {
protected:
    // Registers the recording message sink globally and opens the local database. It then sets the
    // catalog's server date, the value the dialog shows as the local date, and counts every
    // `updateDatesChanged` signal.
    DOffAktTest() {
        util::setUserMessages(&messages);
        local = testsupport::openSchemaDatabase(folder.path(QStringLiteral("local.fdb")));
        execute(*local, QStringLiteral("update AKTUALIZACE set DATUM_REMOTE='01.12.2026 08:00:00' where ID_CIS_AKT=1"));
        context.database = local.get();
        context.changes = &changes;
        QObject::connect(&changes, &util::ChangeNotifications::updateDatesChanged, [this] { ++datesAnnounced; });
    }
    // Unregisters the sink before the `messages` member is destroyed, so the global pointer never
    // outlives it.
    ~DOffAktTest() override { util::setUserMessages(nullptr); }

    // A source with two goods and the given catalog date.
    QString makeSource(const QString& name, const QString& date) {
        const QString file = folder.path(name);
        auto source = testsupport::openSchemaDatabase(file);
        execute(*source, QStringLiteral("insert into VYROBCE values (1, 'Dentix', 1)"));
        for (int kod : {1, 2})
            execute(*source, QStringLiteral("execute procedure ZBOZI_IU(%1, 'Zboží %1', null, 1, 'SK', 1, "
                                            "'A01', 'CS', 1, 1, 1, 5, 10.5, 21, 1, null, null)").arg(kod));
        execute(*source, QStringLiteral("update AKTUALIZACE set DATUM_REMOTE='%1' where ID_CIS_AKT=1").arg(date));
        source->forceClose();
        return file;
    }

    // Saves a screenshot only when the environment variable names a folder; otherwise it does
    // nothing.
    static void shoot(QWidget& w, const char* name) {
        if (const char* dir = std::getenv("VITRANT_SHOT_DIR"))
            w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> local;
    util::ChangeNotifications changes;
    util::RecordingUserMessages messages;
    widgets::WindowContext context;
    int datesAnnounced = 0;
};

TEST_F(DOffAktTest, ShowsBothDatesAndStartsOnlyWithAnAcceptedSource) {
    synchro::TDOffAkt dialog(context);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Offline aktualizace"));
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    for (const char* text : {"Ofline aktualizace sortimentu ze zdrojové databáze", "Zdrojová databáze:",
                             "Datum aktualizace zdrojové databáze:", "Datum aktualizace aktuální databáze:",
                             "Průběh:"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    // Before any source is chosen, the source date shows the placeholder text.
    EXPECT_EQ(dialog.SourceDateLabel()->text(), QStringLiteral("není"));
    EXPECT_EQ(dialog.LocalDateLabel()->text(), QStringLiteral("01.12.2026 08:00:00"));
    EXPECT_TRUE(dialog.PathField()->isReadOnly());
    EXPECT_EQ(dialog.findChild<QToolButton*>()->toolTip(), QStringLiteral("Výběr zdrojové databáze"));
    EXPECT_FALSE(dialog.StartButton()->isEnabled());
    EXPECT_TRUE(dialog.StartButton()->isDefault());
    EXPECT_EQ(dialog.StartButton()->text(), QStringLiteral("Spuštění aktualizace"));
    dialog.show();
    shoot(dialog, "offakt-empty.png");

    // An older source: its date is shown, the user is told, nothing starts.
    QString chosen = makeSource(QStringLiteral("old.fdb"), QStringLiteral("20.11.2026"));
    // The chooser lambda captures `chosen` by reference, so each later assignment to it changes
    // what the next `ChooseSource` picks, without installing a new chooser.
    dialog.SetFileChooser([&] { return chosen; });
    dialog.ChooseSource();
    EXPECT_EQ(dialog.PathField()->text(), chosen);
    EXPECT_EQ(dialog.SourceDateLabel()->text(), QStringLiteral("20.11.2026"));
    // A source dated earlier than the local date is shown but rejected with this message, and
    // Start stays disabled.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Zdrojová databáze je starší než aktualní!")});
    EXPECT_FALSE(dialog.StartButton()->isEnabled());

    // A newer one is copied; the local date follows, the source is closed.
    messages.clear();
    // This date is later than the local one, so the source is accepted.
    chosen = makeSource(QStringLiteral("new.fdb"), QStringLiteral("10.12.2026 09:30:00"));
    dialog.ChooseSource();
    EXPECT_TRUE(dialog.StartButton()->isEnabled());
    shoot(dialog, "offakt-source.png");
    // Closing it while the copy runs does nothing.
    QObject::connect(&changes, &util::ChangeNotifications::catalogChanged, &dialog, &QDialog::reject);
    dialog.StartButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Offline aktualizace byla úspěšně provedena.")});
    // After the copy, the local date takes over the source's date.
    EXPECT_EQ(dialog.LocalDateLabel()->text(), QStringLiteral("10.12.2026 09:30:00"));
    EXPECT_EQ(dialog.Progress()->value(), dialog.Progress()->maximum());
    // Start is disabled again after a successful copy, so the same source cannot be copied twice.
    EXPECT_FALSE(dialog.StartButton()->isEnabled());
    // Exactly one date announcement per successful copy.
    EXPECT_EQ(datesAnnounced, 1);
    shoot(dialog, "offakt-done.png");

    // A file that is no database: an error box, the dialog stays usable.
    messages.clear();
    chosen = folder.path(QStringLiteral("notes.fdb"));
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of filler, so the file exists and has content but is not a database.
    file.write(QByteArray(4096, 'x'));
    file.close();
    dialog.ChooseSource();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown().front().icon, util::UserMessages::Icon::Error);
    // The message begins with the cannot-open text naming the full path; anything after that is
    // not checked.
    EXPECT_TRUE(messages.shown().front().text.startsWith(QStringLiteral("Soubor „%1“ nelze otevřít").arg(chosen)));
    EXPECT_FALSE(dialog.StartButton()->isEnabled());
    // A failed open also clears the previous source's date back to the placeholder.
    EXPECT_EQ(dialog.SourceDateLabel()->text(), QStringLiteral("není"));
}

// Only existing files of the database extensions can be chosen.
TEST(DOffAktFileDialog, ChoosesAnExistingDatabaseFile) {
    QFileDialog dialog;
    // A static setup applied to a dialog the test owns, so its settings can be read without ever
    // showing it.
    synchro::TDOffAkt::SetUpSourceFileDialog(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Výběr zdrojové databáze"));
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.nameFilters(), (QStringList{QStringLiteral("IB/FB database (*.fbd)"),
                                                 QStringLiteral("IB/FB database (*.gdb)"),
                                                 QStringLiteral("IB/FB database (*.fdb)")}));
}

} // namespace
