/*
 * Turns the hits of one search into two-line rows and lets the keyboard serve the field and the
 * list as if they were one. The model takes the hits together with the query's words; the delegate
 * reads a row's title and group path through the model's roles, and both lines go through
 * markedRanges to find the parts to colour. The field and the list pass keys to each other, so the
 * page must set both links, and setResultsModel must come before rows can be drawn.
 */
#include "ui/SearchPage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "catalogue/Catalogue.h"
#include "ui/ErrorGuard.h"

namespace dravix {

// Hits and words change inside one reset, so a view never paints the new rows with the marks of
// the previous query.
void SearchResultsModel::setResults(std::vector<SearchHit> hits, QStringList words) {
    beginResetModel();
    hits_ = std::move(hits);
    words_ = std::move(words);
    endResetModel();
}

// Null for a row out of range, which includes the -1 of an invalid index; the sign is tested
// before the cast, since -1 as size_t would be a huge number.
const CatalogueEntry* SearchResultsModel::entryAt(int row) const {
    return row >= 0 && size_t(row) < hits_.size() ? hits_[size_t(row)].entry : nullptr;
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a row has no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(hits_.size());
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    const CatalogueEntry* e = entryAt(index.row());
    if (!e || index.column() != 0) return {};
    switch (role) {
        case Qt::DisplayRole:
            return resultTitle(*e);
        case kGroupPathRole:
            return resultGroupPath(*e);
        // A screen reader gets both lines as one text: title "Maps" with path "Travel" gives
        // "Maps, Travel", and an empty path leaves no trailing comma.
        case Qt::AccessibleTextRole: {
            const QString path = resultGroupPath(*e);
            return path.isEmpty() ? resultTitle(*e) : resultTitle(*e) + QStringLiteral(", ") + path;
        }
        default:
            return {};
    }
}

std::vector<std::pair<int, int>> markedRanges(const QString& text, const QStringList& words) {
    std::vector<std::pair<int, int>> out;
    if (words.isEmpty()) return out;
    for (const FoldedWord& w : foldedWords(text)) {
        // The longest query word that starts this word wins: for "ca" and "cat" against
        // "Catalogue" the mark covers three folded characters, not two. An empty query word never
        // beats 0 and so marks nothing.
        qsizetype longest = 0;
        for (const QString& q : words)
            if (q.size() > longest && w.text.startsWith(q)) longest = q.size();
        // The match is counted in folded characters, while the caller needs positions in the text
        // as written; ends[] gives the position where the last matched character stops there.
        if (longest > 0) out.emplace_back(w.from, w.ends[size_t(longest - 1)]);
    }
    return out;
}

namespace {

constexpr int kPadding = 3;
const QColor kMarked(255, 255, 0);  // the window's yellow
const QColor kGroupText(170, 170, 170);

// Draws a line of text from the left, the marked parts in the marking colour; what does not
// fit ends in "…".
void drawMarked(QPainter* p, const QRect& box, const QString& text, const QStringList& words,
                const QColor& pen) {
    const QFontMetrics fm(p->font());
    const QString shown = fm.elidedText(text, Qt::ElideRight, box.width());
    // The number of leading characters that shown shares with text. An elided line of 10
    // characters has 9 of the text and the ellipsis, so cut is 9; a mark [7, 12) is then coloured
    // for 7 to 9 and the ellipsis keeps the plain colour.
    const qsizetype cut = shown == text ? text.size() : std::max<qsizetype>(0, shown.size() - 1);
    // Searched in the whole text, not the shortened one, so a word the ellipsis cuts through is
    // still recognised and its visible part marked.
    std::vector<std::pair<int, int>> marks = markedRanges(text, words);
    int x = box.left();
    qsizetype at = 0;
    // Draws one piece and moves x past it, so the pieces must be drawn from left to right; an
    // empty piece, as between a mark at 0 and the start, is skipped.
    const auto draw = [&](qsizetype from, qsizetype to, const QColor& colour) {
        if (to <= from) return;
        const QString part = shown.mid(from, to - from);
        p->setPen(colour);
        p->drawText(QRect(x, box.top(), box.right() - x + 1, box.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
        x += fm.horizontalAdvance(part);
    };
    for (const auto& [from, to] : marks) {
        if (from >= cut) break;
        draw(at, from, pen);
        draw(from, std::min<qsizetype>(to, cut), kMarked);
        at = std::min<qsizetype>(to, cut);
    }
    draw(at, shown.size(), pen);
}

class ResultDelegate : public QStyledItemDelegate {
  public:
    ResultDelegate(ResultList* list, SearchResultsModel* model)
        : QStyledItemDelegate(list), list_(list), model_(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        guarded(QStringLiteral("lstRezultatiPaint"), [&] {
            const QPalette& pal = list_->palette();
            const bool selected = option.state & QStyle::State_Selected;
            QColor pen = pal.color(QPalette::Text);
            QColor dim = kGroupText;
            if (selected) {
                // The Active colours are named outright, so the selected row looks the same while
                // its window is in the background.
                painter->fillRect(option.rect, pal.color(QPalette::Active, QPalette::Highlight));
                pen = pal.color(QPalette::Active, QPalette::HighlightedText);
                // The grey of the lower line is meant for the normal ground; on the highlight both
                // lines take the highlight's text colour.
                dim = pen;
            }
            // The view uses this painter for the other rows too, so font and pen are put back
            // afterwards.
            painter->save();
            painter->setFont(option.font);
            const int line = option.rect.height() / 2;
            const QRect r = option.rect.adjusted(kPadding, 0, -kPadding, 0);
            const QStringList& words = model_ ? model_->words() : QStringList();
            drawMarked(painter, QRect(r.left(), r.top(), r.width(), line),
                       index.data(Qt::DisplayRole).toString(), words, pen);
            drawMarked(painter, QRect(r.left(), r.top() + line, r.width(), line),
                       index.data(SearchResultsModel::kGroupPathRole).toString(), words, dim);
            painter->restore();
        });
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The same height for each row, which setUniformItemSizes in the list relies on.
        return QSize(list_->viewport()->width(), list_->rowHeight());
    }

  private:
    ResultList* list_;
    SearchResultsModel* model_;
};

// The keypad's Enter carries KeypadModifier, so that one is masked out; with Shift, Ctrl or Alt
// the key does not count as Enter.
bool isEnter(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           !(e->modifiers() & ~Qt::KeypadModifier);
}

}  // namespace

SearchField::SearchField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    // A paste may hold anything; what is typed is only ever searched for, never shown elsewhere.
    setMaxLength(1024);
}

void SearchField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (list_) {
                // The list gets a copy, so what it does to the event's accepted state stays apart
                // from the original. These keys carry no printable text, so the list handles them
                // itself and does not send them back.
                QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                               event->isAutoRepeat(), ushort(event->count()));
                QApplication::sendEvent(list_, &copy);
            }
            event->accept();
            return;
        case Qt::Key_Escape:
            event->accept();
            emit escapePressed();
            return;
        default:
            break;
    }
    if (isEnter(event)) {
        event->accept();
        if (!event->isAutoRepeat()) emit enterPressed();  // one launch for one press
        return;
    }
    QLineEdit::keyPressEvent(event);
}

ResultList::ResultList(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setFocusPolicy(Qt::StrongFocus);
}

void ResultList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit escapePressed();
        return;
    }
    if (isEnter(event)) {
        event->accept();
        if (!event->isAutoRepeat()) emit enterPressed();
        return;
    }
    // Typing in the list goes on in the field.
    if (field_ && !event->text().isEmpty() && event->text().at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        field_->setFocus(Qt::OtherFocusReason);
        QApplication::sendEvent(field_, event);
        return;
    }
    QListView::keyPressEvent(event);
}

int ResultList::rowHeight() const {
    // Two lines of text with 2 pixels to spare on each: a font 16 pixels high gives 36. The
    // delegate halves this to place its lines.
    return 2 * (fontMetrics().height() + 2);
}

void ResultList::setResultsModel(SearchResultsModel* model) {
    setModel(model);
    // A view does not own its delegate, so the list is made its parent. The model is not owned
    // either, and the delegate keeps a plain pointer to it: it must live as long as rows are
    // drawn.
    setItemDelegate(new ResultDelegate(this, model));
}

}  // namespace dravix
