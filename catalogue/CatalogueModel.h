#pragma once

#include <QAbstractItemModel>
#include <memory>

namespace dravix {

struct Catalogue;
struct CatalogueEntry;

// The catalogue as an item model: one row per node, the walk's order, one column. It makes no
// object per node; an index points at its entry. The catalogue never changes once shown, so
// the model only ever resets.
class CatalogueModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    static constexpr int kImageIndexRole = Qt::UserRole + 1;
    static constexpr int kSelectedImageIndexRole = Qt::UserRole + 2;

    explicit CatalogueModel(QObject* parent = nullptr);
    ~CatalogueModel() override;

    // Shows another catalogue (null: nothing); the model keeps it.
    void setCatalogue(std::shared_ptr<const Catalogue> catalogue);
    const Catalogue* catalogue() const { return catalogue_.get(); }
    const std::shared_ptr<const Catalogue>& sharedCatalogue() const { return catalogue_; }

    // The entry an index shows (null for an invalid index), and the index of an entry of the
    // shown catalogue.
    static const CatalogueEntry* entryAt(const QModelIndex& index);
    QModelIndex indexOf(const CatalogueEntry* entry) const;
    // The node reached by following node texts from the top level, first match at each level;
    // invalid when there is none.
    QModelIndex find(const QStringList& texts) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    std::shared_ptr<const Catalogue> catalogue_;
};

}  // namespace dravix
