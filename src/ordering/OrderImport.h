#pragma once

// Reading an order another system left as a Paradox table ("export.db") and
// adding its goods to the current order.

#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace accounts {
struct TLoginUserInfo;
}
namespace db {
class Database;
}
namespace util {
class UserMessages;
}

namespace ordering {

class OrderImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ImportRow {
    int kodZbo = 0;
    int pocet = 0;
};

// The rows of the table (columns KOD_ZBO and POCET by name, of any integer
// type; other columns are ignored) in table order. Throws OrderImportError when
// the file is missing, is not a whole Paradox table, lacks one of the columns
// or has a row without a whole number in them.
std::vector<ImportRow> ReadImportFile(const QString& path);

// Adds goods k with count n to the current order (the order entry window's add).
using AddGoodsFunction = std::function<void(int kodZbo, int count)>;

// The whole import: reads the file, adds the goods that are active and visible
// to the user, tells the user the outcome (codes not found are listed in the
// message's details), and deletes the file. When the file cannot be read or an
// add fails the error propagates and the file stays.
void ImportOrder(db::Database& database, const accounts::TLoginUserInfo& user,
                 util::UserMessages& messages, const QString& path,
                 const AddGoodsFunction& addGoods);

} // namespace ordering
