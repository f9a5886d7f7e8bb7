#pragma once

// Reading an order another system left as a Paradox table ("export.db") and
// adding its goods to the current order, once: a crash at any moment leaves the
// file imported exactly once or not at all.

#include <QString>
#include <functional>
#include <optional>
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

// The counts an import takes: a count outside is refused with the whole file.
inline constexpr int MinImportCount = 1;
inline constexpr int MaxImportCount = 9'999'999;

// The moments of an import at which a crash leaves something different on disk.
enum class ImportStage {
    Claimed,     // the file has its taken-over name; nothing written yet
    RowsWritten, // goods and the record written, not committed
    Committed,   // goods and the record committed; the taken-over file still there
};
using ImportStageObserver = std::function<void(ImportStage stage)>;

// The whole import, safe against doubling: the file is taken over (renamed to a
// name carrying a fresh token) and read; when a count lies outside
// MinImportCount..MaxImportCount nothing is imported, the file gets its name
// back and the user reads the bad rows in the message's details. Otherwise the
// goods that are active and visible to the user go into the order (the current
// one; a new order of the user's account when there is none) together with a
// record of the token and the file's checksum, all in one transaction; then the
// taken-over file is deleted and the user told the outcome (codes not found are
// listed in the message's details). A failure gives the file its name back and
// propagates. Returns the order the goods went into, none when nothing was
// added. The observer (tests) hears each stage.
std::optional<int> ImportOrder(db::Database& database, const accounts::TLoginUserInfo& user,
                               util::UserMessages& messages, const QString& path,
                               std::optional<int> currentOrderId,
                               const ImportStageObserver& observer = {});

// After a crash: a taken-over import file of path whose token is recorded was
// imported and is deleted; any other gets the name path back (when path is
// free; otherwise it waits for the next time). Returns how many files were
// given back. Runs at every start, before any import.
int RecoverOrderImport(db::Database& database, const QString& path);

} // namespace ordering
