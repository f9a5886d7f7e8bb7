/*
 * Tests the commands that export a local user's favourite goods to a file and import such a file
 * for another user. The fixture builds a schema database with one account and two local users,
 * Jana and Petr. It adds a catalog of goods 501 to 503, and Jana's favourites are 501 and 503.
 * Both file dialogs are callbacks that return the fixture's answer. saveFile records the proposed
 * name and openFile counts its calls. Messages go to a recording sink, and the favourites table is
 * counted per user to see what an import stored.
 */
#include "accounts/Favorites.h"
#include "accounts/Session.h"
#include "app/FavoritesCommands.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"
#include "util/UserMessages.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace app;
using testsupport::Exec;
using testsupport::Scalar;

namespace {

// Jana has two favourites of a catalog of three goods, Petr none; the file
// dialogs answer with prepared names and note what they were asked.
class FavoritesCommandsTest : public ::testing::Test {
protected:
    // Installs the recorder as the global message sink. TearDown removes it so nothing reaches the
    // recorder after the fixture is gone.
    void SetUp() override {
        util::setUserMessages(&messages);
        const int account = testsupport::AddAccount(*database, QStringLiteral("Ordinace"));
        jana.LuId = testsupport::AddLocalUser(*database, account, QStringLiteral("jana"),
                                              QStringLiteral("a"), QStringLiteral("Jana Malá"));
        jana.LuJmeno = QStringLiteral("Jana Malá");
        petr.LuId = testsupport::AddLocalUser(*database, account, QStringLiteral("petr"),
                                              QStringLiteral("b"), QStringLiteral("Petr"));
        petr.LuJmeno = QStringLiteral("Petr");
        // Only KOD_ZBO matters to the tests; the other columns get fixed values the insert needs.
        for (const int kod : {501, 502, 503})
            Exec(*database,
                 "insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_CEN, KOD_CSK) "
                 "values (:kod, 'x', 1, 'A', 'B')",
                 {{"kod", kod}});
        for (const int kod : {501, 503})
            Exec(*database, "insert into ZBOZI_FAV (USER_LOCAL_ID, KOD_ZBO) values (:lu, :kod)",
                 {{"lu", jana.LuId}, {"kod", kod}});
        // Records the name the export proposes, which ExportThenImportIntoAnotherUser expects to
        // be the user's display name.
        dialogs.saveFile = [this](const QString& proposed) {
            proposedNames << proposed;
            return answer;
        };
        dialogs.openFile = [this] {
            ++opened;
            return answer;
        };
    }
    void TearDown() override { util::setUserMessages(nullptr); }

    int count(const accounts::TLoginUserInfo& user) {
        return Scalar(*database, "select count(*) from ZBOZI_FAV where USER_LOCAL_ID = :lu",
                      {{"lu", user.LuId}})
            .toInt();
    }
    // Writes raw bytes, so tests can mix line endings, and returns the path for use as the dialog
    // answer.
    QString write(const char* name, const QByteArray& bytes) {
        const QString path = folder.path(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Members are initialized in declaration order, so folder exists before database creates
    // fav.fbd inside it.
    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database =
        testsupport::openSchemaDatabase(folder.path(QStringLiteral("fav.fbd")));
    util::RecordingUserMessages messages;
    accounts::TLoginUserInfo jana, petr;
    FavoritesDialogs dialogs;
    QStringList proposedNames;
    int opened = 0;
    QString answer;
};

// Petr must end with exactly 501 and 503, and Jana must still have her two.
TEST_F(FavoritesCommandsTest, ExportThenImportIntoAnotherUser) {
    answer = folder.path(QStringLiteral("jana.fav"));
    ExportFavorites(*database, jana, dialogs);
    EXPECT_EQ(proposedNames, QStringList{QStringLiteral("Jana Malá")});
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Oblíbené položky byly úspěšně vyexportovány jako '%1'.")
                              .arg(answer)});
    EXPECT_EQ(messages.shown().at(0).icon, util::UserMessages::Icon::Information);
    EXPECT_EQ(accounts::ReadFavoritesFile(answer).size(), 2);

    messages.clear();
    ImportFavorites(*database, petr, dialogs);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Oblíbené položky byly úspěšně naimportovány ze '%1'.")
                              .arg(answer)});
    EXPECT_EQ(Scalar(*database,
                     "select count(*) from ZBOZI_FAV where USER_LOCAL_ID = :lu and KOD_ZBO in "
                     "(501, 503)",
                     {{"lu", petr.LuId}})
                  .toInt(),
              2);
    EXPECT_EQ(count(petr), 2);
    EXPECT_EQ(count(jana), 2);
}

// A user with no favourites gets a message before any dialog opens, and no file is written.
TEST_F(FavoritesCommandsTest, NoFavouritesNoDialog) {
    answer = folder.path(QStringLiteral("petr.fav"));
    ExportFavorites(*database, petr, dialogs);
    EXPECT_TRUE(proposedNames.isEmpty());
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Přihlášený uživatel nemá žádné oblíbené položky.")});
    EXPECT_FALSE(QFile::exists(answer));
}

// answer is left empty here, and both commands must then store nothing and show no message. Each
// dialog is still asked once.
TEST_F(FavoritesCommandsTest, CancelledDialogsDoNothing) {
    ExportFavorites(*database, jana, dialogs);
    ImportFavorites(*database, petr, dialogs);
    EXPECT_EQ(proposedNames.size(), 1);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(count(petr), 0);
}

// Lines end in \n, \r and \r\n. 9999 and 123456 are not in the catalog, so two codes are skipped
// and counted, and 502 and 501 are stored.
TEST_F(FavoritesCommandsTest, UnknownCodesAreSkippedAndCounted) {
    answer = write("mixed.fav", "502\n9999\r501\r\n123456\r\n");
    ImportFavorites(*database, petr, dialogs);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Oblíbené položky byly úspěšně naimportovány ze "
                                         "'%1'.\rPřeskočené kódy zboží, které nejsou v "
                                         "sortimentu: 2.")
                              .arg(answer)});
    EXPECT_EQ(count(petr), 2);
}

// An empty file still reports success, with nothing stored and no skipped-codes line.
TEST_F(FavoritesCommandsTest, AnEmptyFileImportsNothingAndSaysSo) {
    answer = write("empty.fav", "");
    ImportFavorites(*database, petr, dialogs);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Oblíbené položky byly úspěšně naimportovány ze '%1'.")
                              .arg(answer)});
    EXPECT_EQ(count(petr), 0);
}

// A non-numeric line makes the import throw, and neither 501 nor 502, read before it, is stored:
// the file is taken whole or not at all.
TEST_F(FavoritesCommandsTest, AFileOfAnotherKindIsRefusedWithNothingChanged) {
    answer = write("other.fav", "501\r\n502\r\nObjednávka 7\r\n");
    EXPECT_THROW(ImportFavorites(*database, petr, dialogs), accounts::FavoritesError);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(count(petr), 0);
}

} // namespace
