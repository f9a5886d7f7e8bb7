#include "ordering/OrderImport.h"

#include "support/CatalogFixture.h"
#include "accounts/Session.h"
#include "util/UserMessages.h"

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

    void import() {
        ordering::ImportOrder(*database, user, messages, file,
                              [this](int kod, int pocet) { added.emplace_back(kod, pocet); });
    }

    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("export.db"));
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    util::RecordingUserMessages messages;
    Added added;
};

const QString NoRows = QStringLiteral("V importovaném souboru nejsou žádné položky!");
const QString SomeMissing =
    QStringLiteral("Nebyly naimportovány všechny položky z důvodu nepřiřazení kódů!");
const QString Success = QStringLiteral("Imoprt objednávky proběhl úspěšně.");

TEST_F(OrderImportTest, EmptyTableTellsTheUserAndIsDeleted) {
    write({});
    import();
    EXPECT_TRUE(added.empty());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Information);
    EXPECT_EQ(messages.shown()[0].text, NoRows);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(OrderImportTest, PresentGoodsAreAddedInTableOrderAndMissingCodesListed) {
    const int first = visibleCode(5);
    const int second = visibleCode(2);
    const int unknown = 987654;
    write({{first, 3}, {unknown, 7}, {second, 12}});
    import();
    EXPECT_EQ(added, (Added{{first, 3}, {second, 12}}));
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
    // The same goods twice go through the ordinary add twice.
    write({{code, 1}, {code, 4}});
    import();
    EXPECT_EQ(added, (Added{{code, 1}, {code, 4}}));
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
        added.clear();
        messages.clear();
        write({{code, 2}});
        import();
        EXPECT_EQ(added, (c.imported ? Added{{code, 2}} : Added{}));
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

        added.clear();
        messages.clear();
        import();
        EXPECT_EQ(added, (Added{wanted[0], wanted[1], wanted[3]}));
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
        added.clear();
        messages.clear();
        try {
            import();
            ADD_FAILURE() << "the import did not fail";
        } catch (const ordering::OrderImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.textPart), std::string::npos) << e.what();
        }
        EXPECT_TRUE(added.empty());
        EXPECT_TRUE(messages.shown().empty());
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

TEST_F(OrderImportTest, AFailingAddLeavesTheFile) {
    const int first = visibleCode(0);
    const int second = visibleCode(1);
    write({{first, 1}, {second, 2}, {visibleCode(2), 3}});
    auto failing = [&](int kod, int pocet) {
        if (kod == second)
            throw std::runtime_error("the order cannot take the goods");
        added.emplace_back(kod, pocet);
    };
    EXPECT_THROW(ordering::ImportOrder(*database, user, messages, file, failing),
                 std::runtime_error);
    EXPECT_EQ(added, (Added{{first, 1}}));
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_TRUE(QFileInfo::exists(file));
    // Once the add works again the same file imports.
    import();
    EXPECT_EQ(messages.texts(), QStringList{Success});
    EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace
