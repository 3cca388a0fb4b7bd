#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "ui/PictureControl.h"
#include "ui/TextLabel.h"
#include "ui/UnitMain.h"
#include "ui/UnitSplash.h"

namespace dravix {

namespace {

class PictureAccessible : public QAccessibleWidget {
  public:
    explicit PictureAccessible(PictureControl* c)
        : QAccessibleWidget(c, c->isButton() ? QAccessible::Button : QAccessible::Graphic) {}

    PictureControl* control() const { return static_cast<PictureControl*>(object()); }

    // A skin cannot turn a hot zone into a picture, but the role follows the control anyway.
    QAccessible::Role role() const override {
        return control()->isButton() ? QAccessible::Button : QAccessible::Graphic;
    }

    // A zone with no picture, no name and nothing to do (the spare one) shows nothing and is
    // nothing to a reader either.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (control()->isButton()) s.pressed = control()->isPressedDown();
        if (!control()->isButton() && control()->picture().isEmpty() &&
            control()->accessibleName().isEmpty())
            s.invisible = true;
        return s;
    }

    QStringList actionNames() const override {
        if (!control()->isButton()) return QAccessibleWidget::actionNames();
        return QStringList{pressAction()} << QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (control()->isButton() && actionName == pressAction())
            control()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// Name: what the label shows, as read (without the mnemonic marks); the field it is, when it
// shows nothing. Description: the field (a title, a rating, a description).
class LabelAccessible : public QAccessibleWidget {
  public:
    explicit LabelAccessible(TextLabel* c) : QAccessibleWidget(c, QAccessible::StaticText) {}

    TextLabel* label() const { return static_cast<TextLabel*>(object()); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name: {
                const QString shown = label()->plainText();
                return shown.isEmpty() ? widget()->accessibleName() : shown;
            }
            case QAccessible::Description:
                return widget()->accessibleName();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.focusable = label()->focusPolicy() != Qt::NoFocus;
        return s;
    }
};

// The main window and the splash are plain widgets to Qt, which a reader would take for a part
// of some window; they are windows.
class WindowAccessible : public QAccessibleWidget {
  public:
    explicit WindowAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (qobject_cast<TfrmMain*>(object) || qobject_cast<TfrmSplash*>(object))
        return new WindowAccessible(static_cast<QWidget*>(object));
    if (auto* picture = qobject_cast<PictureControl*>(object))
        return new PictureAccessible(picture);
    if (auto* label = qobject_cast<TextLabel*>(object)) return new LabelAccessible(label);
    return nullptr;
}

}  // namespace

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

}  // namespace dravix
