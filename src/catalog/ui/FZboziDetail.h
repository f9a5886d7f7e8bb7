#pragma once

#include "catalog/GoodsDetail.h"

#include <QDialog>
#include <QHash>
#include <QStyleOptionViewItem>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace accounts {
struct TLoginUserInfo;
}
namespace db {
class Database;
class DataSource;
}
namespace widgets {
class DBGrid;
class PictureView;
}

namespace catalog {

class CatalogQuery;

// The goods detail: a modal tool window showing one article on three pages
// (information with the customer's own VAT rate and own price, the picture,
// the discount actions in detail). It is made once by the window that browses
// the goods and hidden between uses; each showing loads the goods anew.
// Previous and next (the buttons, Page Up and Page Down) move the browsed
// dataset, so the browsing grid moves with the detail.
class TFZboziDetail : public QDialog {
    Q_OBJECT
public:
    enum Page { PageInformace = 0, PageFoto = 1, PageRabaty = 2 };
    static constexpr int HelpContext = 402;

    // `browsed` may be null: previous and next then do nothing.
    TFZboziDetail(db::Database& database, const accounts::TLoginUserInfo& user,
                  db::DataSource* browsed, QWidget* parent = nullptr);
    // Browses the catalog's goods.
    explicit TFZboziDetail(CatalogQuery& catalog, QWidget* parent = nullptr);
    ~TFZboziDetail() override;

    // Loads the goods, selects the page (0 "Informace", 1 "Foto", 2 "Rabaty,akce
    // detail") and shows the window modally until it is closed.
    int ShowFor(int kodZbo, int page);
    // The first half of ShowFor: loads and selects the page, shows nothing.
    void Prepare(int kodZbo, int page);

    GoodsDetail& detail() { return *m_detail; }
    db::DataSource* browsed() const { return m_browsed; }

    // What the buttons do; errors go to the user.
    void Previous();
    void Next();
    void Save();
    void CopySellingPrice();

    QTabWidget* PageControl() const { return m_pages; }
    QPushButton* ButtonPrevious() const { return m_previous; }
    QPushButton* ButtonNext() const { return m_next; }
    QPushButton* ButtonSave() const { return m_save; }
    QPushButton* ButtonBack() const { return m_back; }
    QPushButton* ButtonCopyPrice() const { return m_copy; }
    // The read-only text of a value on "Informace" by its field name (the
    // calculated prices by their lower-case names); null for another name.
    QLineEdit* ValueEdit(const QString& fieldName) const { return m_values.value(fieldName); }
    QLineEdit* EditOwnVat() const { return m_ownVat; }
    QLineEdit* EditOwnPrice() const { return m_ownPrice; }
    QCheckBox* CheckSkladem() const { return m_skladem; }
    QCheckBox* CheckNaObjednavku() const { return m_naObjednavku; }
    QLabel* LabelKod() const { return m_kod; }
    widgets::PictureView* ImageFoto() const { return m_image; }
    QLabel* LabelNoFoto() const { return m_noImage; }
    widgets::DBGrid* GridRabatyBrief() const { return m_gridRab; }
    widgets::DBGrid* GridNahrady() const { return m_gridNahr; }
    widgets::DBGrid* GridRabats() const { return m_gridRabats; }
    widgets::DBGrid* GridZa() const { return m_gridZa; }
    widgets::DBGrid* GridCo() const { return m_gridCo; }

    // How a cell of one of the lists is drawn (its font, background, tick):
    // the look of current actions and of goods given with a note.
    static QStyleOptionViewItem CellStyle(widgets::DBGrid* grid, int row, int column);

    // Closing rolls back what was not saved and hides the window.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildInfoPage();
    QWidget* buildPicturePage();
    QWidget* buildActionsPage();
    QLineEdit* addValue(const QString& fieldName);
    void showGoods();
    void showPicture();
    void ownVatEdited(const QString& text);
    void ownPriceEdited(const QString& text);

    std::unique_ptr<GoodsDetail> m_detail;
    db::DataSource* m_browsed = nullptr;
    QTabWidget* m_pages = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_copy = nullptr;
    QHash<QString, QLineEdit*> m_values;
    QLineEdit* m_ownVat = nullptr;
    QLineEdit* m_ownPrice = nullptr;
    QCheckBox* m_skladem = nullptr;
    QCheckBox* m_naObjednavku = nullptr;
    QLabel* m_kod = nullptr;
    widgets::PictureView* m_image = nullptr;
    QLabel* m_noImage = nullptr;
    widgets::DBGrid* m_gridRab = nullptr;
    widgets::DBGrid* m_gridNahr = nullptr;
    widgets::DBGrid* m_gridRabats = nullptr;
    widgets::DBGrid* m_gridZa = nullptr;
    widgets::DBGrid* m_gridCo = nullptr;
    QLineEdit* m_typing = nullptr; // the own value being typed: not rewritten meanwhile
    bool m_watchingKeys = false;
};

} // namespace catalog
