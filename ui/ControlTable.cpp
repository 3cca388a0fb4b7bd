#include "ui/ControlTable.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <vector>

#include "common/Paths.h"
#include "ui/Accessibility.h"
#include "ui/ContentTree.h"
#include "ui/Controls.h"
#include "ui/PictureControl.h"
#include "ui/SearchPage.h"
#include "ui/TextLabel.h"

namespace dravix {

Picture builtinPicture(const QString& resourcePath) {
    // Read in place: the resources are part of the program and live as long as it does, so the
    // picture keeps a view of them, not a copy (a dozen built-in pictures, most of them the
    // double-size ones that a screen of one device pixel to a pixel never draws).
    const QResource resource(resourcePath);
    if (!resource.isValid()) return Picture();
    const Result<Picture> loaded =
        loadPictureFromBytes(resource.uncompressedData(), extensionOf(resourcePath), resourcePath);
    return loaded.ok() ? loaded.value() : Picture();
}

QPixmap builtinPixmap(const QString& resourcePath) {
    const Picture picture = builtinPicture(resourcePath);
    return QPixmap::fromImage(picture.render(picture.size(), false).value);
}

QString doubleSizePath(const QString& resourcePath) {
    const qsizetype dot = resourcePath.lastIndexOf(QLatin1Char('.'));
    if (dot <= resourcePath.lastIndexOf(QLatin1Char('/')))
        return resourcePath + QStringLiteral("@2x");
    return resourcePath.left(dot) + QStringLiteral("@2x") + resourcePath.mid(dot);
}

QPoint centredPlace(const QRect& area, const QSize& size) {
    // Too wide: the right end, with the close button and the painted buttons, stays on the
    // screen and the title bar runs off its left edge; too high: the top stays.
    const int left = size.width() <= area.width() ? (area.width() - size.width()) / 2
                                                  : area.width() - size.width();
    const int top = std::max(0, (area.height() - size.height()) / 2);
    return QPoint(area.left() + left, area.top() + top);
}

void centreOnPrimaryScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    window->move(centredPlace(screen->geometry(), window->frameGeometry().size()));
}

QFont fontFor(const FontSpec& spec, const QFont& base) {
    QFont font = base;
    if (spec.family) font.setFamily(QString::fromLatin1(spec.family));
    if (spec.pixelSize > 0) font.setPixelSize(spec.pixelSize);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    return font;
}

void applyPictureSpec(PictureControl& c, const ControlSpec& spec) {
    c.setStretch(spec.stretch);
    const QString path = spec.picture ? QString::fromLatin1(spec.picture) : QString();
    c.setPicture(path.isEmpty() ? Picture()
                                : builtinPicture(path).withNaturalSize(spec.pictureSize));
    c.setDoubleSizePicture(path.isEmpty() ? Picture() : builtinPicture(doubleSizePath(path)));
    c.setAutoSize(spec.autoSize);
}

const ControlSpec* controlSpec(std::span<const ControlSpec> table, const char* name) {
    const auto found = std::find_if(table.begin(), table.end(), [name](const ControlSpec& spec) {
        return qstrcmp(spec.name, name) == 0;
    });
    return found == table.end() ? nullptr : &*found;
}

namespace {

// Centres a window the first time it is shown, before it comes up on the screen.
class CentreOnFirstShow : public QObject {
  public:
    explicit CentreOnFirstShow(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show && !event->spontaneous()) {
            window_->removeEventFilter(this);
            centreOnPrimaryScreen(window_);
            deleteLater();
        }
        return false;
    }

  private:
    QWidget* window_;
};

}  // namespace

ControlSet setUpWindow(QWidget* window, const WindowSpec& spec) {
    window->setWindowTitle(uiText(spec.caption));
    if (spec.font.family || spec.font.pixelSize > 0)
        window->setFont(fontFor(spec.font, window->font()));
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, spec.color);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    window->setFixedSize(spec.clientSize);
    new CentreOnFirstShow(window);
    return buildControls(window, spec.layout);
}

namespace {

bool isWindowed(ControlKind kind) {
    return kind != ControlKind::Picture && kind != ControlKind::Label;
}

void setColors(QWidget* w, const ControlSpec& spec, QPalette::ColorRole background,
               QPalette::ColorRole foreground) {
    QPalette p = w->palette();
    if (spec.color) {
        p.setColor(background, *spec.color);
        if (background == QPalette::Base) p.setColor(QPalette::Window, *spec.color);
    }
    if (spec.textColor) p.setColor(foreground, *spec.textColor);
    w->setPalette(p);
}

PictureControl* createPicture(const ControlSpec& spec, QWidget* parent) {
    auto* c = new PictureControl(parent);
    c->setGeometry(spec.geometry);
    applyPictureSpec(*c, spec);
    c->setButton(spec.button, spec.tabStop >= 0);
    return c;
}

TextLabel* createLabel(const ControlSpec& spec, const QString& text, QWidget* parent) {
    auto* c = new TextLabel(parent);
    c->setGeometry(spec.geometry);
    c->setText(text);
    c->setAlignment(spec.alignment);
    c->setWordWrap(spec.wordWrap);
    c->setElide(spec.elide);
    c->setScrolls(spec.scrolls);
    if (spec.textColor) c->setTextColor(*spec.textColor);
    c->setBackgroundColor(spec.color);
    return c;
}

QWidget* create(const ControlSpec& spec, QWidget* parent) {
    const QString text = spec.caption ? uiText(*spec.caption)
                         : spec.text  ? QString::fromUtf8(spec.text)
                                      : QString();
    switch (spec.kind) {
        case ControlKind::Picture:
            return createPicture(spec, parent);
        case ControlKind::Label:
            return createLabel(spec, text, parent);
        case ControlKind::Panel: {
            auto* c = new PanelControl(parent);
            c->setGeometry(spec.geometry);
            c->setCaption(text);
            if (spec.color) c->setColor(*spec.color);
            return c;
        }
        case ControlKind::PageControl: {
            auto* c = new PageControl(parent);
            c->setGeometry(spec.geometry);
            return c;
        }
        case ControlKind::Page: {
            auto* c = new QWidget(parent);
            c->setWindowTitle(text);  // the tab's caption; nobody draws the tabs
            if (auto* pages = qobject_cast<PageControl*>(parent)) pages->addPage(c);
            return c;
        }
        case ControlKind::Tree: {
            auto* c = new ContentTree(parent);
            c->setGeometry(spec.geometry);
            setColors(c, spec, QPalette::Base, QPalette::Text);
            setColors(c->viewport(), spec, QPalette::Base, QPalette::Text);
            return c;
        }
        case ControlKind::Memo: {
            auto* c = new MemoControl(parent);
            c->setGeometry(spec.geometry);
            setColors(c, spec, QPalette::Base, QPalette::Text);
            c->setText(text);
            return c;
        }
        case ControlKind::MediaPlayer: {
            // Never given a file and never reachable: a bar that only holds its place.
            auto* c = new PanelControl(parent);
            c->setGeometry(spec.geometry);
            c->setColor(spec.color.value_or(QColor(240, 240, 240)));
            return c;
        }
        case ControlKind::Button: {
            auto* c = new QPushButton(text, parent);
            c->setGeometry(spec.geometry);
            return c;
        }
        case ControlKind::SearchField: {
            auto* c = new SearchField(parent);
            c->setGeometry(spec.geometry);
            setColors(c, spec, QPalette::Base, QPalette::Text);
            return c;
        }
        case ControlKind::ResultList: {
            auto* c = new ResultList(parent);
            c->setGeometry(spec.geometry);
            setColors(c, spec, QPalette::Base, QPalette::Text);
            setColors(c->viewport(), spec, QPalette::Base, QPalette::Text);
            return c;
        }
    }
    return nullptr;
}

// What every control gets after it is made, a late one too.
void finish(QWidget* c, const ControlSpec& spec) {
    c->setObjectName(QString::fromLatin1(spec.name));
    if (spec.font.family || spec.font.pixelSize > 0) c->setFont(fontFor(spec.font, c->font()));
    if (spec.handCursor) c->setCursor(Qt::PointingHandCursor);
    if (!spec.visible) c->setVisible(false);
    if (spec.accessibleName) c->setAccessibleName(uiText(*spec.accessibleName));
}

// Holds a late control's place: where it lies and its colours, as the real one takes them.
QWidget* createStandIn(const ControlSpec& spec, QWidget* parent) {
    auto* c = new QWidget(parent);
    c->setGeometry(spec.geometry);
    setColors(c, spec, QPalette::Base, QPalette::Text);
    return c;
}

}  // namespace

QWidget* ControlSet::realize(const QString& name) {
    const ControlSpec* spec = late_.take(name);
    QWidget* standIn = find(name);
    if (!spec || !standIn) return standIn;
    QWidget* c = create(*spec, standIn->parentWidget());
    finish(c, *spec);
    c->setGeometry(standIn->geometry());
    // Only the colours given to the stand-in: the rest stays the control's own (a line edit's
    // palette is not a plain widget's).
    const QPalette given = standIn->palette();
    QPalette p = c->palette();
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Text})
        if (given.isBrushSet(QPalette::Active, role)) p.setColor(role, given.color(role));
    c->setPalette(p);
    c->setVisible(!standIn->isHidden());
    c->stackUnder(standIn);
    byName_.insert(name, c);
    order_.replace(order_.indexOf(standIn), c);
    delete standIn;
    return c;
}

ControlSet buildControls(QWidget* window, std::span<const ControlSpec> table) {
    installAccessibility();
    ControlSet set;
    for (const ControlSpec& spec : table) {
        QWidget* parent = spec.parent ? set.find(QString::fromLatin1(spec.parent)) : window;
        Q_ASSERT(parent);
        if (!parent) parent = window;
        Q_ASSERT(!spec.late || spec.tabStop == 0);
        QWidget* c = spec.late ? createStandIn(spec, parent) : create(spec, parent);
        finish(c, spec);
        const QString name = QString::fromLatin1(spec.name);
        if (spec.late) set.late_.insert(name, &spec);
        set.byName_.insert(name, c);
        set.order_.append(c);
    }
    // The keyboard order the table gives, whatever order the controls were made in.
    std::vector<std::pair<int, QWidget*>> stops;
    for (qsizetype i = 0; i < set.order_.size(); ++i)
        if (table[size_t(i)].tabStop > 0)
            stops.emplace_back(table[size_t(i)].tabStop, set.order_[i]);
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Qt chains only controls that take the keyboard now; some take it only later (a
    // description while it overflows), so each takes it for the chaining.
    std::vector<Qt::FocusPolicy> policies;
    for (const auto& stop : stops) {
        policies.push_back(stop.second->focusPolicy());
        if (!(stop.second->focusPolicy() & Qt::TabFocus)) stop.second->setFocusPolicy(Qt::TabFocus);
    }
    for (size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].second, stops[i].second);
    for (size_t i = 0; i < stops.size(); ++i) stops[i].second->setFocusPolicy(policies[i]);
    // Windowed controls above pictures and labels, among themselves in creation order.
    for (qsizetype i = 0; i < set.order_.size(); ++i)
        if (isWindowed(table[size_t(i)].kind)) set.order_[i]->raise();
    return set;
}

}  // namespace dravix
