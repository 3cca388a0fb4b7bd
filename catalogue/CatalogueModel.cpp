/*
 * Presents a finished catalogue tree to Qt views without copying it. Each index carries a raw
 * pointer to its entry, and row, parent and data are read back through that pointer. This depends
 * on the shared catalogue staying alive and unmoved, and on linkCatalogue having set each entry's
 * parent and row beforehand. Replacing the catalogue therefore resets the whole model.
 */
#include "catalogue/CatalogueModel.h"

#include "catalogue/Catalogue.h"

namespace dravix {

CatalogueModel::CatalogueModel(QObject* parent) : QAbstractItemModel(parent) {}

CatalogueModel::~CatalogueModel() = default;

void CatalogueModel::setCatalogue(std::shared_ptr<const Catalogue> catalogue) {
    // The swap has to sit between the two reset calls: letting go of the old catalogue may free
    // the entries that existing indexes point to, and the reset tells views to drop them.
    beginResetModel();
    catalogue_ = std::move(catalogue);
    endResetModel();
}

// The pointer is cast unchecked, so the index must come from a CatalogueModel whose catalogue is
// still held.
const CatalogueEntry* CatalogueModel::entryAt(const QModelIndex& index) {
    return index.isValid() ? static_cast<const CatalogueEntry*>(index.constInternalPointer())
                           : nullptr;
}

QModelIndex CatalogueModel::indexOf(const CatalogueEntry* entry) const {
    if (!entry || !catalogue_) return {};
    return createIndex(entry->row, 0, entry);
}

// An empty list gives the invalid index, the same answer as a failed search. There is no
// backtracking: if two siblings share a text, only the first one's children are searched.
QModelIndex CatalogueModel::find(const QStringList& texts) const {
    QModelIndex found;
    for (const QString& text : texts) {
        QModelIndex next;
        const int n = rowCount(found);
        for (int i = 0; i < n && !next.isValid(); ++i) {
            const QModelIndex c = index(i, 0, found);
            if (entryAt(c)->text == text) next = c;
        }
        if (!next.isValid()) return {};
        found = next;
    }
    return found;
}

namespace {

const std::vector<CatalogueEntry>* childrenOf(const Catalogue* catalogue,
                                              const QModelIndex& parent) {
    if (!catalogue) return nullptr;
    if (!parent.isValid()) return &catalogue->topLevel;
    // By Qt's convention only column 0 has children.
    if (parent.column() != 0) return nullptr;
    return &CatalogueModel::entryAt(parent)->children;
}

}  // namespace

QModelIndex CatalogueModel::index(int row, int column, const QModelIndex& parent) const {
    const std::vector<CatalogueEntry>* children = childrenOf(catalogue_.get(), parent);
    if (!children || column != 0 || row < 0 || size_t(row) >= children->size()) return {};
    // The index keeps the element's address, so the vector must not grow or be reordered while the
    // catalogue is shown.
    return createIndex(row, 0, &(*children)[size_t(row)]);
}

QModelIndex CatalogueModel::parent(const QModelIndex& child) const {
    const CatalogueEntry* e = entryAt(child);
    // A top-level entry has a null parent, which becomes the invalid index that Qt takes for the
    // root.
    if (!e || !e->parent) return {};
    return createIndex(e->parent->row, 0, e->parent);
}

int CatalogueModel::rowCount(const QModelIndex& parent) const {
    const std::vector<CatalogueEntry>* children = childrenOf(catalogue_.get(), parent);
    return children ? int(children->size()) : 0;
}

int CatalogueModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool CatalogueModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const {
    const CatalogueEntry* e = entryAt(index);
    if (!e) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return e->text;
        case kImageIndexRole:
            return e->imageIndex;
        case kSelectedImageIndexRole:
            return e->selectedImageIndex;
        default:
            // An empty QVariant tells the view that there is no value for this role, so it uses
            // its defaults.
            return {};
    }
}

Qt::ItemFlags CatalogueModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // As the tree's items were: selectable and enabled, nothing to edit, drag or check.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

}  // namespace dravix
