/*
 * Checks the favourites of local users in two layers: the text form of a favourites file, parsed
 * and written by pure functions, and the database side, which reads a user's favourite goods
 * codes, imports a list of codes for a user and reads or writes the file on disk. The parse tests
 * feed byte strings straight to ParseFavoritesFile. The fixture tests build a fresh schema
 * database with one account, two local users, three catalog goods and two favourites for the first
 * user. They then pass codes between the functions as an export and an import would, and check
 * results both through the returned counts and by querying ZBOZI_FAV directly.
 */
#include "accounts/Favorites.h"
#include "db/DbError.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <gtest/gtest.h>
#include <set>

using namespace accounts;
using testsupport::Exec;
using testsupport::Scalar;

namespace {

// One parse input. name labels the failure output, text is the raw file content, and codes is the
// list expected back, in file order.
struct ParseCase {
    const char* name;
    QByteArray text;
    QList<int> codes;
};

// Lines end with CR LF, CR or LF, in any mix; a last line may lack its end.
TEST(FavoritesFileTest, LinesSplitAtEveryLineEnd) {
    // An empty line adds no code, so "\n\r" is two line ends with nothing between them rather than
    // one reversed CR LF. 2147483647, the largest int, must still parse, and leading zeros are
    // dropped (007 gives 7).
    const ParseCase cases[] = {
        {"crlf", "501\r\n7\r\n", {501, 7}},
        {"lf", "501\n7\n", {501, 7}},
        {"cr", "501\r7\r", {501, 7}},
        {"mixed", "1\r\n2\n3\r4", {1, 2, 3, 4}},
        {"lf cr is two ends", "1\n\r2", {1, 2}},
        {"empty lines", "\r\n1\r\n\r\n\n2\r\n\r\n", {1, 2}},
        {"empty file", "", {}},
        {"leading zeros, largest code", "007\r\n2147483647\r\n", {7, 2147483647}},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(ParseFavoritesFile(c.text, QStringLiteral("x.fav")), c.codes) << c.name;
}

// Any line that is not a plain decimal int refuses the whole file, not just that line. The cases
// are a letter, a leading space, a minus sign, a decimal point, one past the int range
// (2147483648), a number far beyond it, a settings-style text and an embedded NUL byte.
TEST(FavoritesFileTest, ALineThatIsNoCodeRefusesTheFile) {
    const QByteArray texts[] = {"1\r\n12a\r\n", "1\r\n 2\r\n", "-5\r\n", "1.5\r\n",
                                "2147483648\r\n", "99999999999\r\n", "[SETUP]\r\nLocalFB=1\r\n",
                                QByteArray("1\0", 2)};
    for (const QByteArray& text : texts) {
        try {
            ParseFavoritesFile(text, QStringLiteral("/tmp/jana.fav"));
            // This is reached only if nothing was thrown; the loop goes on to the next text either
            // way.
            ADD_FAILURE() << "accepted: " << text.toStdString();
        } catch (const FavoritesError& e) {
            // The message must begin with the refusing wording and name the path that was passed
            // in, so the user can tell which file was wrong; the text after that is not checked.
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                QStringLiteral("Soubor '/tmp/jana.fav' není soubor oblíbených položek")))
                << e.what();
        }
    }
}

// Writing has one fixed form. Every code gets CR LF, the last one too, and an empty list gives an
// empty file with no line end at all.
TEST(FavoritesFileTest, EveryCodeEndsWithCrLf) {
    EXPECT_EQ(FavoritesFileText({501, 7, 2147483647}), QByteArray("501\r\n7\r\n2147483647\r\n"));
    EXPECT_EQ(FavoritesFileText({}), QByteArray());
}

// Two local users of one account and a catalog of three goods; Jana has two
// favourites, Petr none.
class FavoritesTest : public ::testing::Test {
protected:
    // Each test gets a fresh database, so ids and favourites always start from this state. Goods
    // 502 exists in the catalog but is no favourite, so an import can add it.
    void SetUp() override {
        const int account = testsupport::AddAccount(*database, QStringLiteral("Ordinace"));
        jana = testsupport::AddLocalUser(*database, account, QStringLiteral("jana"),
                                         QStringLiteral("a"), QStringLiteral("Jana"));
        petr = testsupport::AddLocalUser(*database, account, QStringLiteral("petr"),
                                         QStringLiteral("b"), QStringLiteral("Petr"));
        for (const int kod : {501, 502, 503})
            Exec(*database,
                 "insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_CEN, KOD_CSK) "
                 "values (:kod, 'x', 1, 'A', 'B')",
                 {{"kod", kod}});
        for (const int kod : {501, 503})
            Exec(*database, "insert into ZBOZI_FAV (USER_LOCAL_ID, KOD_ZBO) values (:lu, :kod)",
                 {{"lu", jana}, {"kod", kod}});
    }

    // Reads through the code under test and turns the list into a set, so no test depends on the
    // order ReadFavorites returns.
    std::set<int> favourites(int luId) {
        const QList<int> codes = ReadFavorites(*database, luId);
        return {codes.begin(), codes.end()};
    }

    // Declared before database, so the folder exists when the database is opened in it and
    // outlives it: members are built in declaration order and destroyed in reverse.
    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database =
        testsupport::openSchemaDatabase(folder.path(QStringLiteral("fav.fbd")));
    int jana = 0;
    int petr = 0;
};

TEST_F(FavoritesTest, ExportedByOneUserImportedByAnother) {
    const QString file = folder.path(QStringLiteral("jana.fav"));
    WriteFavoritesFile(file, ReadFavorites(*database, jana));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Either order of the two lines is accepted, matching the order-free reading above.
    EXPECT_TRUE(bytes == "501\r\n503\r\n" || bytes == "503\r\n501\r\n") << bytes.toStdString();

    // The file goes back through ReadFavoritesFile into the second user's import. Both codes are
    // new for that user, and the first user's favourites stay as they were.
    const FavoritesImport result = ImportFavorites(*database, petr, ReadFavoritesFile(file));
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.skipped, 0);
    EXPECT_EQ(favourites(petr), (std::set<int>{501, 503}));
    EXPECT_EQ(favourites(jana), (std::set<int>{501, 503}));
    // Importing again changes nothing: a favourite is kept once.
    ImportFavorites(*database, petr, {503, 501, 503});
    // The duplicate 503 in the list and the two codes already held still leave exactly two rows
    // for that user.
    EXPECT_EQ(Scalar(*database, "select count(*) from ZBOZI_FAV where USER_LOCAL_ID = :lu",
                     {{"lu", petr}})
                  .toInt(),
              2);
}

TEST_F(FavoritesTest, CodesTheCatalogLacksAreSkippedAndCounted) {
    // 502 and 501 are in the catalog; 9999 (twice) and 0 are not. So skipped counts each
    // occurrence (3), not each distinct code.
    const FavoritesImport result = ImportFavorites(*database, petr, {502, 9999, 501, 0, 9999});
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.skipped, 3);
    EXPECT_EQ(favourites(petr), (std::set<int>{501, 502}));
}

TEST_F(FavoritesTest, AFailureLeavesTheFavouritesAsTheyWere) {
    // A trigger refuses code 503, which comes after 501 and 502 in the list. The empty result
    // shows that those two inserts were undone as well, not kept row by row.
    Exec(*database, "create exception E_FAV_TEST 'refused'");
    Exec(*database, "create trigger ZBOZI_FAV_TEST for ZBOZI_FAV before insert as begin "
                    "if (new.KOD_ZBO = 503) then exception E_FAV_TEST; end");
    EXPECT_THROW(ImportFavorites(*database, petr, {501, 502, 503}), db::DbError);
    EXPECT_TRUE(favourites(petr).empty());
}

TEST_F(FavoritesTest, FilesThatCannotBeUsed) {
    // A missing file to read and a folder that does not exist to write into both surface as
    // FavoritesError, not as an empty list or a different exception type.
    EXPECT_THROW(ReadFavoritesFile(folder.path(QStringLiteral("missing.fav"))), FavoritesError);
    EXPECT_THROW(WriteFavoritesFile(folder.path(QStringLiteral("no/such/folder/x.fav")), {1}),
                 FavoritesError);
}

} // namespace
