#pragma once

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>
#include <span>

#include "common/Picture.h"
#include "ui/Texts.h"

namespace dravix {

enum class ControlKind {
    Picture,
    Label,
    Panel,
    PageControl,
    Page,
    Tree,
    Memo,
    MediaPlayer,
    Button,
    SearchField,
    ResultList
};

struct FontSpec {
    const char* family = nullptr;  // null: the window's font
    int pixelSize = 0;             // character height at 96 dpi (8 pt = 11, 10 pt = 13, 12 pt = 16)
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// One control of a window's design-time layout. Controls are created in table order; a parent
// names a control earlier in the table (null: the window itself).
struct ControlSpec {
    const char* name = nullptr;
    ControlKind kind = ControlKind::Picture;
    const char* parent = nullptr;
    QRect geometry;  // in the parent's coordinates; pages fill their page control instead
    bool visible = true;
    bool handCursor = false;
    bool stretch = false;
    bool autoSize = false;
    const char* picture = nullptr;  // built-in picture, a resource path
    // The size the built-in picture stands for, where it was drawn at the control's size instead
    // (Picture::withNaturalSize): what auto-size gives it. Invalid: its own.
    QSize pictureSize;
    std::optional<UiText> caption;  // a caption in words, translated
    const char* text = nullptr;     // otherwise the text as is: a placeholder, a name
    FontSpec font;
    std::optional<QColor> textColor;
    std::optional<QColor> color;  // panel and memo colour; a label with one is not transparent
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    // What a screen reader calls the control; a label's own text comes first.
    std::optional<UiText> accessibleName;
    // A picture that acts as a push button: Tab reaches it, Space and Enter press it, the
    // pointer over it and a press on it show.
    bool button = false;
    // Place in the keyboard order, from 1; 0: not chained by the table; -1: never a stop (a
    // button of a window whose own keys do what it does).
    int tabStop = 0;
    bool elide = false;    // a one-line label cut with "…", the whole text in a tip
    bool scrolls = false;  // a wrapped label that scrolls what does not fit
    // Made only when first asked for (ControlSet::realize); until then a plain widget holds its
    // place, geometry and colours, so that a skin can place it. A line edit measures its font as
    // it is made, and the first font measured sets up the whole font database: made with the
    // window, it would put that before the splash. Takes no place in the table's keyboard order.
    bool late = false;
};

// The controls of one window by name, in creation order.
class ControlSet {
  public:
    QWidget* find(const QString& name) const { return byName_.value(name); }
    template <class T>
    T* get(const QString& name) const {
        return qobject_cast<T*>(find(name));
    }
    const QList<QWidget*>& inOrder() const { return order_; }
    // A late control made now in its stand-in's place, with the geometry, colours and
    // visibility the stand-in was given meanwhile; any other control as it is.
    QWidget* realize(const QString& name);

  private:
    friend ControlSet buildControls(QWidget*, std::span<const ControlSpec>);
    QHash<QString, QWidget*> byName_;
    QList<QWidget*> order_;
    QHash<QString, const ControlSpec*> late_;  // not made yet
};

// The control of a layout table by name; null when the table has none.
const ControlSpec* controlSpec(std::span<const ControlSpec> table, const char* name);

class PictureControl;
// What a picture control's specification gives it (its built-in picture, at the size it stands
// for, and the picture's double-size copy; stretch; auto-size), when it is made and again when a
// skin is taken back before another is applied.
void applyPictureSpec(PictureControl& control, const ControlSpec& spec);

// What every window of the menu is made of: a caption, the colour behind its pictures, its
// fixed client size, the font its controls start from, and its layout table.
struct WindowSpec {
    UiText caption;
    QColor color;
    QSize clientSize;
    FontSpec font;  // no family and no size: Qt's default
    std::span<const ControlSpec> layout;
};

// The construction steps the windows share: the window takes its spec's caption, colour, size
// and font, is centred on the primary screen the first time it is shown (and left where it is
// afterwards), and gets the controls of its layout table, which are returned.
ControlSet setUpWindow(QWidget* window, const WindowSpec& spec);

// Creates the controls of a table on a window. Every control's object name is its table name.
// Controls that are windows of their own (everything but pictures and labels) lie above all
// pictures and labels of the same parent, as the window system stacks them.
ControlSet buildControls(QWidget* window, std::span<const ControlSpec> table);

// A built-in picture from the resources, read by the program's own loaders (JPEG pictures go
// through the same path as the disc's). Empty when it is missing or cannot be read.
Picture builtinPicture(const QString& resourcePath);
// The same picture at its natural size, as a pixmap (icons, the tree's node images).
QPixmap builtinPixmap(const QString& resourcePath);

// Places a top-level window in the middle of the primary screen. On a screen too small for it
// (a large scale on a small screen) its top edge and right end stay on the screen, where the
// title bar and the close button lie.
void centreOnPrimaryScreen(QWidget* window);
// Where that is, for a window of this size on a screen of this geometry.
QPoint centredPlace(const QRect& screen, const QSize& window);

// The resource path of a built-in picture drawn at twice the size, for screens with two device
// pixels to a pixel: "x.jpg" -> "x@2x.jpg".
QString doubleSizePath(const QString& resourcePath);

// A QFont for a font specification (family and pixel size).
QFont fontFor(const FontSpec& spec, const QFont& base);

}  // namespace dravix
