#include "ordering/OrderImport.h"

namespace ordering {

std::vector<ImportRow> ReadImportFile(const QString& path) {
    (void)path;
    throw OrderImportError("Import objednávek zatím není k dispozici.");
}

void ImportOrder(db::Database& database, const accounts::TLoginUserInfo& user,
                 util::UserMessages& messages, const QString& path,
                 const AddGoodsFunction& addGoods) {
    (void)database;
    (void)user;
    (void)messages;
    (void)addGoods;
    ReadImportFile(path);
}

} // namespace ordering
