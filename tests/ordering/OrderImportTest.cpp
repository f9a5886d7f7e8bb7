#include "ordering/OrderImport.h"

#include "support/AppFixtures.h"
#include "support/CatalogFixture.h"
#include "accounts/Session.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "util/UserMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>
// pxlib's header declares its C functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// A column of a Paradox table the test writes.
struct PxColumn {
    const char* name;
    int type; // pxfShort, pxfLong, pxfAutoInc, pxfNumber, pxfAlpha
    int length = 0; // alpha only; the numeric types have their fixed width
};

int ColumnLength(const PxColumn& column) {
    switch (column.type) {
    case pxfShort: return 2;
    case pxfLong:
    case pxfAutoInc: return 4;
    case pxfNumber: return 8;
    default: return column.length;
    }
}

// Writes a real Paradox table; a null QVariant leaves the cell empty.
void WriteParadoxTable(const QString& path, const std::vector<PxColumn>& columns,
                       const std::vector<std::vector<QVariant>>& rows) {
    pxdoc_t* doc = PX_new();
    ASSERT_NE(doc, nullptr);
    // The document owns the field list from here on (freed with it).
    auto* fields = static_cast<pxfield_t*>(
        doc->malloc(doc, columns.size() * sizeof(pxfield_t), "test fields"));
    for (size_t i = 0; i < columns.size(); ++i) {
        fields[i].px_fname = PX_strdup(doc, columns[i].name);
        fields[i].px_ftype = static_cast<char>(columns[i].type);
        fields[i].px_flen = ColumnLength(columns[i]);
        fields[i].px_fdc = 0;
    }
    ASSERT_EQ(PX_create_file(doc, fields, static_cast<int>(columns.size()),
                             QFile::encodeName(path).constData(), pxfFileTypNonIndexDB),
              0);
    std::vector<char> record(static_cast<size_t>(PX_get_recordsize(doc)));
    for (const std::vector<QVariant>& row : rows) {
        std::fill(record.begin(), record.end(), 0);
        int offset = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            const int length = ColumnLength(columns[i]);
            char* data = record.data() + offset;
            const QVariant& value = i < row.size() ? row[i] : QVariant();
            if (!value.isNull()) {
                switch (columns[i].type) {
                case pxfShort:
                    PX_put_data_short(doc, data, length, static_cast<short>(value.toInt()));
                    break;
                case pxfLong:
                case pxfAutoInc: PX_put_data_long(doc, data, length, value.toInt()); break;
                case pxfNumber: PX_put_data_double(doc, data, length, value.toDouble()); break;
                default: {
                    QByteArray text = value.toString().toLatin1();
                    PX_put_data_alpha(doc, data, length, text.data());
                    break;
                }
                }
            }
            offset += length;
        }
        ASSERT_GE(PX_put_record(doc, record.data()), 0);
    }
    PX_close(doc);
    PX_delete(doc);
}

const std::vector<PxColumn> PlainColumns = {{"KOD_ZBO", pxfLong}, {"POCET", pxfShort}};

using Added = std::vector<std::pair<int, int>>;

class OrderImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        database = testsupport::openCatalogDatabase(dir.filePath(QStringLiteral("catalog.fdb")));
        user.Logged = true;
        user.RuId = data().ruId;
        user.LuId = data().luId;
        user.Op = static_cast<uint8_t>(data().op);
    }

    static const testsupport::CatalogFixtureData& data() { return testsupport::CatalogData(); }

    // The code of the first goods of the catalog that satisfy the condition.
    static int codeOf(const std::function<bool(const testsupport::CatalogGoods&)>& condition) {
        for (const testsupport::CatalogGoods& goods : data().goods)
            if (condition(goods))
                return goods.kod;
        throw std::logic_error("the catalog fixture has no such goods");
    }
    static int visibleCode(int skip = 0) {
        return codeOf([&skip](const testsupport::CatalogGoods& g) {
            return g.aktiva == 1 && g.volne >= 1 && skip-- == 0;
        });
    }

    void write(const std::vector<std::vector<QVariant>>& rows,
               const std::vector<PxColumn>& columns = PlainColumns) {
        WriteParadoxTable(file, columns, rows);
        ASSERT_TRUE(QFileInfo::exists(file));
    }

    // Imports into a new order (or the given one); added tells what went in.
    void import(std::optional<int> current = std::nullopt,
                const ordering::ImportStageObserver& observer = {}) {
        lastOrder = std::nullopt;
        lastOrder = ordering::ImportOrder(*database, user, messages, file, current, observer);
    }

    // The items of the order the last import filled, in the order they came.
    Added added() const { return lastOrder ? items(*lastOrder) : Added{}; }

    Added items(int order) const {
        Added rows;
        db::Transaction transaction(*database);
        db::TransactionScope scope(transaction);
        db::Statement query(*database, transaction);
        query.setSql(QStringLiteral("select KOD_ZBO, POCET from OBJ_ZBO where OBJ_ID = :id order by ID"));
        query.setParam(QStringLiteral("id"), order);
        for (query.execute(); !query.eof(); query.next())
            rows.emplace_back(query.value(0).toInt(), query.value(1).toInt());
        return rows;
    }

    int count(const QString& sql) const { return testsupport::Scalar(*database, sql).toInt(); }

    // The import file and any taken-over file beside it, by name, with their bytes.
    std::map<QString, QByteArray> importFiles() const {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("export.db*")}, QDir::Files)) {
            QFile f(dir.filePath(name));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            files[name] = f.readAll();
        }
        return files;
    }

    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("export.db"));
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    util::RecordingUserMessages messages;
    std::optional<int> lastOrder;
};

const QString NoRows = QStringLiteral("V importovaném souboru nejsou žádné položky!");
const QString SomeMissing =
    QStringLiteral("Nebyly naimportovány všechny položky z důvodu nepřiřazení kódů!");
const QString Success = QStringLiteral("Imoprt objednávky proběhl úspěšně.");

TEST_F(OrderImportTest, EmptyTableTellsTheUserAndIsDeleted) {
    write({});
    import();
    EXPECT_TRUE(added().empty());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Information);
    EXPECT_EQ(messages.shown()[0].text, NoRows);
    EXPECT_TRUE(importFiles().empty());
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(OrderImportTest, PresentGoodsAreAddedInTableOrderAndMissingCodesListed) {
    const int first = visibleCode(5);
    const int second = visibleCode(2);
    const int unknown = 987654;
    write({{first, 3}, {unknown, 7}, {second, 12}});
    import();
    EXPECT_EQ(added(), (Added{{first, 3}, {second, 12}}));
    ASSERT_EQ(messages.shown().size(), 1u);
    const auto& shown = messages.shown()[0];
    EXPECT_EQ(shown.icon, util::UserMessages::Icon::Error);
    EXPECT_EQ(shown.text, SomeMissing);
    const QStringList lines = shown.details.split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QString::number(unknown))) << shown.details.toStdString();
    EXPECT_FALSE(lines.contains(QString::number(first)));
    EXPECT_FALSE(lines.contains(QString::number(second)));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(OrderImportTest, AllGoodsPresentIsASuccess) {
    const int code = visibleCode();
    // The same goods twice are merged into one item, as the ordinary add does.
    write({{code, 1}, {code, 4}});
    import();
    EXPECT_EQ(added(), (Added{{code, 5}}));
    EXPECT_EQ(count(QStringLiteral("select USER_REMOTE_ID from OBJEDNAVKA where ID = %1").arg(*lastOrder)),
              user.RuId);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Information);
    EXPECT_EQ(messages.shown()[0].text, Success);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(OrderImportTest, OnlyActiveGoodsVisibleToTheUserAreImported) {
    using G = testsupport::CatalogGoods;
    struct Case {
        const char* name;
        std::function<bool(const G&)> goods;
        int op;
        bool imported;
    };
    const std::vector<Case> cases = {
        {"inactive", [](const G& g) { return g.aktiva == 0 && g.volne >= 1; }, 1, false},
        {"VOLNE 0 at level 1", [](const G& g) { return g.aktiva == 1 && g.volne == 0; }, 1, false},
        {"VOLNE 1 at level 2", [](const G& g) { return g.aktiva == 1 && g.volne == 1; }, 2, false},
        {"VOLNE 2 at level 2", [](const G& g) { return g.aktiva == 1 && g.volne == 2; }, 2, true},
        {"VOLNE 1 at level 1", [](const G& g) { return g.aktiva == 1 && g.volne == 1; }, 1, true},
        {"VOLNE 2 at level 0", [](const G& g) { return g.aktiva == 1 && g.volne == 2; }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int code = codeOf(c.goods);
        user.Op = static_cast<uint8_t>(c.op);
        messages.clear();
        write({{code, 2}});
        import();
        EXPECT_EQ(added(), (c.imported ? Added{{code, 2}} : Added{}));
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, c.imported ? Success : SomeMissing);
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

TEST_F(OrderImportTest, ColumnsAreFoundByNameWhateverTheirPlaceAndIntegerType) {
    struct Case {
        const char* name;
        std::vector<PxColumn> columns;
        int codeColumn;
        int countColumn;
    };
    const std::vector<Case> cases = {
        {"plain", PlainColumns, 0, 1},
        {"reversed, with text columns",
         {{"NAZEV", pxfAlpha, 30}, {"POCET", pxfLong}, {"POZNAMKA", pxfAlpha, 10},
          {"KOD_ZBO", pxfLong}},
         3, 1},
        {"short code, number count, lower case names",
         {{"pocet", pxfNumber}, {"kod_zbo", pxfShort}, {"CENA", pxfNumber}}, 1, 0},
        {"autoincrement code", {{"KOD_ZBO", pxfAutoInc}, {"X", pxfShort}, {"POCET", pxfLong}}, 0, 2},
    };
    const std::vector<std::pair<int, int>> wanted = {
        {visibleCode(0), 5}, {visibleCode(3), 1}, {31999, 2}, {visibleCode(1), 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<QVariant>> rows;
        for (const auto& [kod, pocet] : wanted) {
            std::vector<QVariant> row(c.columns.size());
            for (size_t i = 0; i < c.columns.size(); ++i)
                if (c.columns[i].type == pxfAlpha)
                    row[i] = QStringLiteral("text %1").arg(kod);
                else if (c.columns[i].type == pxfNumber)
                    row[i] = 1.5;
                else
                    row[i] = 11;
            row[static_cast<size_t>(c.codeColumn)] = kod;
            row[static_cast<size_t>(c.countColumn)] = pocet;
            rows.push_back(row);
        }
        write(rows, c.columns);

        const std::vector<ordering::ImportRow> read = ordering::ReadImportFile(file);
        ASSERT_EQ(read.size(), wanted.size());
        for (size_t i = 0; i < wanted.size(); ++i) {
            EXPECT_EQ(read[i].kodZbo, wanted[i].first);
            EXPECT_EQ(read[i].pocet, wanted[i].second);
        }

        messages.clear();
        import();
        EXPECT_EQ(added(), (Added{wanted[0], wanted[1], wanted[3]}));
        EXPECT_EQ(messages.texts(), QStringList{SomeMissing});
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

TEST_F(OrderImportTest, FilesThatCannotBeReadStayInPlace) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* textPart; // a part of the error's text
    };
    const int code = visibleCode();
    const std::vector<Case> cases = {
        {"garbage bytes",
         [this] {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             QByteArray bytes;
             for (int i = 0; i < 5000; ++i)
                 bytes.append(static_cast<char>((i * 7919 + 13) % 251));
             f.write(bytes);
         },
         "Paradox"},
        {"text file",
         [this] {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("KOD_ZBO;POCET\n12;3\n");
         },
         "Paradox"},
        {"table cut short",
         [this, code] {
             std::vector<std::vector<QVariant>> rows;
             for (int i = 0; i < 2000; ++i)
                 rows.push_back({code, i + 1});
             write(rows);
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.resize(f.size() / 2));
         },
         "poškozený"},
        {"no POCET column",
         [this, code] {
             write({{code, 2}}, {{"KOD_ZBO", pxfLong}, {"MNOZSTVI", pxfLong}});
         },
         "POCET"},
        {"no KOD_ZBO column",
         [this] { write({{2, 2}}, {{"KOD", pxfLong}, {"POCET", pxfLong}}); },
         "KOD_ZBO"},
        {"text KOD_ZBO column",
         [this] {
             write({{QStringLiteral("12"), 2}}, {{"KOD_ZBO", pxfAlpha, 10}, {"POCET", pxfLong}});
         },
         "KOD_ZBO"},
        {"empty POCET",
         [this, code] { write({{code, 2}, {code, QVariant()}}); },
         "POCET"},
        {"fractional POCET",
         [this, code] {
             write({{code, 2.5}}, {{"KOD_ZBO", pxfLong}, {"POCET", pxfNumber}});
         },
         "POCET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        c.make();
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        ASSERT_FALSE(before.isEmpty());
        messages.clear();
        const int items = count(QStringLiteral("select count(*) from OBJ_ZBO"));
        try {
            import();
            ADD_FAILURE() << "the import did not fail";
        } catch (const ordering::OrderImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.textPart), std::string::npos) << e.what();
        }
        EXPECT_EQ(count(QStringLiteral("select count(*) from OBJ_ZBO")), items);
        EXPECT_TRUE(messages.shown().empty());
        EXPECT_EQ(importFiles().size(), 1u);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}

TEST_F(OrderImportTest, MissingFileIsAnError) {
    EXPECT_THROW(ordering::ReadImportFile(file), ordering::OrderImportError);
    EXPECT_THROW(import(), ordering::OrderImportError);
    EXPECT_TRUE(messages.shown().empty());
}

// A row the database refuses, after others went in: nothing of the file stays
// (not the order it created either), and the file keeps its name and bytes.
TEST_F(OrderImportTest, AllRowsGoInOneTransaction) {
    const int first = visibleCode(0);
    const int second = visibleCode(1);
    // The database refuses the second goods.
    for (const QString& sql :
         {QStringLiteral("create exception E_TEST 'odmítnuto'"),
          QStringLiteral("create trigger T_TEST for OBJ_ZBO before insert as begin "
                         "if (new.KOD_ZBO = %1) then exception E_TEST; end").arg(second)}) {
        db::Transaction transaction(*database);
        db::TransactionScope scope(transaction);
        db::Statement ddl(*database, transaction);
        ddl.setSql(sql);
        ddl.execute();
    }
    write({{first, 1}, {second, 2}, {visibleCode(2), 3}});
    const auto before = importFiles();
    EXPECT_THROW(import(), std::exception);
    EXPECT_EQ(count(QStringLiteral("select count(*) from OBJ_ZBO")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from OBJEDNAVKA")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from OBJ_IMPORT")), 0);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(importFiles(), before);

    // Once the database takes the goods the same file imports.
    {
        db::Transaction transaction(*database);
        db::TransactionScope scope(transaction);
        db::Statement ddl(*database, transaction);
        ddl.setSql(QStringLiteral("drop trigger T_TEST"));
        ddl.execute();
    }
    import();
    EXPECT_EQ(added(), (Added{{first, 1}, {second, 2}, {visibleCode(2), 3}}));
    EXPECT_EQ(messages.texts(), QStringList{Success});
    EXPECT_TRUE(importFiles().empty());
}

// A count the order cannot take (none or fewer pieces, or more than the
// order holds) refuses the whole file: nothing is stored, the file stays as it
// was, and the details list the bad rows. The limits themselves are taken.
TEST_F(OrderImportTest, CountsOutsideTheRangeRefuseTheWholeFile) {
    const std::vector<PxColumn> longCounts = {{"KOD_ZBO", pxfLong}, {"POCET", pxfLong}};
    const int a = visibleCode(0);
    const int b = visibleCode(1);
    struct Case {
        const char* name;
        int count;
    };
    for (const Case& c : {Case{"zero", 0}, Case{"negative", -3}, Case{"above the limit", 10'000'000}}) {
        SCOPED_TRACE(c.name);
        messages.clear();
        write({{a, 2}, {b, c.count}, {a, 1}, {b, c.count}}, longCounts);
        const auto before = importFiles();
        import();
        EXPECT_EQ(count(QStringLiteral("select count(*) from OBJ_ZBO")), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from OBJEDNAVKA")), 0);
        EXPECT_EQ(importFiles(), before);
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Error);
        EXPECT_TRUE(messages.shown()[0].text.contains(QStringLiteral("nebyla naimportována")))
            << messages.shown()[0].text.toStdString();
        EXPECT_EQ(messages.shown()[0].details,
                  QStringLiteral("Řádky s chybným počtem:\nŘádek 2: zboží %1, počet %2\nŘádek 4: zboží %1, počet %2")
                      .arg(b)
                      .arg(c.count));
    }
    messages.clear();
    write({{a, 1}, {b, 9'999'999}}, longCounts);
    import();
    EXPECT_EQ(added(), (Added{{a, 1}, {b, 9'999'999}}));
    EXPECT_EQ(messages.texts(), QStringList{Success});
}

// Goods go into the current order when there is one.
TEST_F(OrderImportTest, GoodsGoIntoTheCurrentOrder) {
    const int code = visibleCode();
    write({{code, 2}});
    import();
    ASSERT_TRUE(lastOrder.has_value());
    const int order = *lastOrder;
    write({{code, 3}, {visibleCode(1), 1}});
    import(order);
    EXPECT_EQ(lastOrder, order);
    EXPECT_EQ(items(order), (Added{{code, 5}, {visibleCode(1), 1}}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from OBJEDNAVKA")), 1);
}

// A crash at any moment of an import, followed by the next start (which
// recovers) and the user's import of what is offered then, leaves the file's
// goods in the database exactly once and no file behind. The crash is played
// by stopping at the stage with the import's files and the committed data as
// they are at that moment.
TEST_F(OrderImportTest, ACrashAtAnyMomentImportsTheFileExactlyOnce) {
    struct SimulatedCrash {};
    const int a = visibleCode(0);
    const int b = visibleCode(1);
    struct Case {
        const char* name;
        std::optional<ordering::ImportStage> crashAt;
        int givenBack; // files the recovery gives back
    };
    const std::vector<Case> cases = {
        {"no crash", std::nullopt, 0},
        {"after taking the file over", ordering::ImportStage::Claimed, 1},
        {"after writing the rows, before the commit", ordering::ImportStage::RowsWritten, 1},
        {"after the commit, before the file goes", ordering::ImportStage::Committed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        write({{a, 2}, {b, 3}});
        std::map<QString, QByteArray> atCrash;
        try {
            import(std::nullopt, [&](ordering::ImportStage stage) {
                if (stage == c.crashAt) {
                    atCrash = importFiles();
                    throw SimulatedCrash{};
                }
            });
            EXPECT_FALSE(c.crashAt.has_value());
        } catch (const SimulatedCrash&) {
            // The files as the crash left them; a crash cleans nothing up.
            for (const auto& [name, bytes] : importFiles())
                QFile::remove(dir.filePath(name));
            for (const auto& [name, bytes] : atCrash) {
                QFile f(dir.filePath(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(bytes);
            }
            ASSERT_EQ(atCrash.size(), 1u);
            EXPECT_FALSE(QFileInfo::exists(file));
        }

        // The next start, and the import it offers.
        EXPECT_EQ(ordering::RecoverOrderImport(*database, file), c.givenBack);
        if (c.givenBack > 0) {
            EXPECT_EQ(importFiles().size(), 1u);
            ASSERT_TRUE(QFileInfo::exists(file));
            import();
        }
        EXPECT_TRUE(importFiles().empty());
        EXPECT_EQ(count(QStringLiteral("select count(*) from OBJ_ZBO where KOD_ZBO = %1 and POCET = 2").arg(a)), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from OBJ_ZBO where KOD_ZBO = %1 and POCET = 3").arg(b)), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from OBJEDNAVKA")), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from OBJ_IMPORT")), 1);

        // Fresh for the next case.
        for (const char* sql : {"delete from OBJ_IMPORT", "delete from OBJ_ZBO", "delete from OBJEDNAVKA"}) {
            db::Transaction transaction(*database);
            db::TransactionScope scope(transaction);
            db::Statement statement(*database, transaction);
            statement.setSql(QLatin1String(sql));
            statement.execute();
        }
    }
}

} // namespace
