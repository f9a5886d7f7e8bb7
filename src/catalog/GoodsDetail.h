#pragma once

// The goods detail's data: one article with its manufacturer, kind, price-list
// class and purchase price, its substitutes, the discounts valid today in
// brief, and the discount actions it counts towards with the goods that count
// and the goods given. The customer's own VAT rate and own selling price are
// the only values written. Everything runs in one read-committed transaction;
// a save commits it (staying open), dropping the detail rolls back the rest.

#include "CatalogQuery.h"

#include "accounts/Session.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QVariant>

namespace db {
class Database;
}

namespace catalog {

// How a stored picture is read: JPEG when "JFIF" occurs within its first ten
// bytes, GIF when it begins with "GIF", any other content as a bitmap; None for
// a missing or empty picture.
enum class PictureFormat { None, Jpeg, Gif, Bitmap };
PictureFormat PictureFormatOf(const QByteArray& data);
// The image format name Qt reads the picture with ("JPEG", "GIF", "BMP"; empty
// for None).
const char* PictureFormatName(PictureFormat format);

// An action is current when it began by today and ends today or later (today
// taken at midnight).
bool IsCurrentAction(const QDateTime& datumOd, const QDateTime& datumDo, const QDate& today);

// The SQL texts of the detail's queries, as lines.
QStringList GoodsDetailSql();      // :kod_zbo, :urid
QStringList SubstitutesSql();      // :kod_zbo
QStringList BriefDiscountsSql();   // :kod_zbo
QStringList DiscountActionsSql();  // :kod_zbo
QStringList ActionGoodsCountSql(); // :id, the goods that count towards the action
QStringList ActionGoodsGivenSql(); // :id, the goods the action gives
// The only write: the two values of the customer's own, by the code read.
QString OwnValuesUpdateSql();

class GoodsDetail : public QObject {
    Q_OBJECT
public:
    // The user is read at every load (account for the purchase price, margin
    // for the selling price); it must outlive the detail.
    GoodsDetail(db::Database& database, const accounts::TLoginUserInfo& user,
                QObject* parent = nullptr);
    ~GoodsDetail() override;

    db::Transaction& transaction() { return m_transaction; }
    db::Query& IBQ_zboziD() { return m_zbozi; }
    db::Query& IBQ_zbozi_nahr() { return m_nahr; }
    db::Query& IBQRab() { return m_rab; }
    db::Query& IBQRabats() { return m_rabats; }
    db::Query& IBQR_ZA() { return m_za; }
    db::Query& IBQR_CO() { return m_co; }
    db::DataSource& DS_zboziD() { return m_zboziSource; }
    db::DataSource& DS_zbozi_nahr() { return m_nahrSource; }
    db::DataSource& DS_Rab() { return m_rabSource; }
    db::DataSource& DS_Rabats() { return m_rabatsSource; }
    db::DataSource& DS_R_ZA() { return m_zaSource; }
    db::DataSource& DS_R_CO() { return m_coSource; }

    // Closes what is open and opens every query for the goods. A pending edit
    // is dropped.
    void load(int kodZbo);
    // The goods loaded last (0 before the first load).
    int kodZbo() const { return m_kodZbo; }
    // Whether the goods query found the goods.
    bool hasGoods() const;

    // A value of the goods (the edited one while editing); null without goods.
    QVariant value(const QString& fieldName) const;
    // The prices worked out for the goods, with the VAT rate as edited.
    CalculatedPrices prices() const;

    // The picture of the goods (empty when there is none) and how it is read.
    QByteArray picture() const;
    PictureFormat pictureFormat() const { return PictureFormatOf(picture()); }

    // AKTUAL of a fetched row of the actions, today being the current date.
    bool actionCurrent(int row) const;
    bool actionCurrent(int row, const QDate& today) const;

    // Edits the own values (puts the goods into edit mode first). A null
    // value clears the own price; the VAT rate is a whole number.
    void setOwnPrice(const QVariant& cenaDphOwn);
    void setOwnVat(const QVariant& kodDphActual);
    // Copies the selling price with VAT into the own price.
    void copySellingPrice();
    bool isEditing() const { return m_zboziSource.isEditing(); }
    // Writes the pending edit, commits (staying open) and loads the goods
    // again. On failure the edit stays pending and the error is thrown.
    void save();
    // Drops the pending edit and rolls back whatever was not committed; the
    // queries are closed until the next load.
    void rollback();

    // Moves the browsed dataset one row forward or back and loads the goods of
    // its current row (also when it could not move: the last goods stay).
    // False without a browsed dataset or goods there.
    bool moveBrowsed(db::DataSource* browsed, bool forward);

signals:
    // The goods were loaded (or loaded again after a save).
    void loaded();

private:
    void openActionGoods();
    void beginEdit();

    db::Database& m_database;
    const accounts::TLoginUserInfo& m_user;
    db::Transaction m_transaction;
    db::Query m_zbozi;
    db::Query m_nahr;
    db::Query m_rab;
    db::Query m_rabats;
    db::Query m_za;
    db::Query m_co;
    db::DataSource m_zboziSource;
    db::DataSource m_nahrSource;
    db::DataSource m_rabSource;
    db::DataSource m_rabatsSource;
    db::DataSource m_zaSource;
    db::DataSource m_coSource;
    int m_kodZbo = 0;
    bool m_loading = false;
};

} // namespace catalog
