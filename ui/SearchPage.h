#pragma once

#include <QAbstractListModel>
#include <QLineEdit>
#include <QListView>
#include <QStringList>
#include <vector>

#include "catalogue/SearchIndex.h"

namespace dravix {

// The results of one search, best first, as a list model: one row per item.
class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    static constexpr int kGroupPathRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    // The hits to show and the query's folded words, which the rows mark.
    void setResults(std::vector<SearchHit> hits, QStringList words);
    const QStringList& words() const { return words_; }
    const CatalogueEntry* entryAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    std::vector<SearchHit> hits_;
    QStringList words_;
};

// Where a text's words start with one of the query's words: [from, to) in the text, in order.
std::vector<std::pair<int, int>> markedRanges(const QString& text, const QStringList& words);

// The search field: Up, Down and the page keys move in the results instead, and Enter and
// Escape are the page's (signals), so that typing never has to leave the field.
class SearchField : public QLineEdit {
    Q_OBJECT
  public:
    explicit SearchField(QWidget* parent = nullptr);
    void setResultList(QWidget* list) { list_ = list; }

  signals:
    void enterPressed();
    void escapePressed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QWidget* list_ = nullptr;
};

// The result list: a row shows the item's title over its groups' names, the words the query
// matched marked. Enter and Escape are the page's, as in the field; typing goes to the field.
class ResultList : public QListView {
    Q_OBJECT
  public:
    explicit ResultList(QWidget* parent = nullptr);
    void setSearchField(QLineEdit* field) { field_ = field; }
    // Shows this model's results, drawn as above.
    void setResultsModel(SearchResultsModel* model);
    int rowHeight() const;

  signals:
    void enterPressed();
    void escapePressed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLineEdit* field_ = nullptr;
};

}  // namespace dravix
