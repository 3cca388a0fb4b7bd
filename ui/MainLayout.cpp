#include "ui/UnitMain.h"

#include <QPixmap>
#include <vector>

#include "ui/ControlTable.h"
#include "ui/Texts.h"

// The main window's look: its design-time layout, which is also the default skin, and the
// pictures of its tree's nodes.

namespace dravix {

namespace {

using K = ControlKind;

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kMaroon(128, 0, 0);
const QColor kHighlight(0, 120, 215);
const QColor kWorkspace(171, 171, 171);

// Character heights at 96 dpi: 8 pt = 11 pixels, 10 pt = 13, 12 pt = 16.
constexpr FontSpec kWindowFont{.family = "MS Sans Serif", .pixelSize = 11};
constexpr FontSpec kHeading{.family = "Verdana", .pixelSize = 16, .bold = true};
constexpr FontSpec kHolder{.family = "Verdana", .pixelSize = 11};
constexpr FontSpec kDescription{.family = "MS Sans Serif", .pixelSize = 13};
constexpr FontSpec kMemo{.family = "Verdana", .pixelSize = 13};
constexpr FontSpec kInstall{.family = "Arial", .pixelSize = 13, .bold = true, .underline = true};
constexpr FontSpec kTree{.family = "Arial", .pixelSize = 11};

// The design-time layout, which is also the default skin. Pictures and labels are drawn in this
// order; the panel and the tree lie above them.
// Designated initializers leave the other settings at their defaults on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const ControlSpec kLayout[] = {
    {.name = "imgSkin",
     .kind = K::Picture,
     .geometry = {0, 0, 609, 385},
     .stretch = true,
     .picture = ":/images/background.jpg",
     // A picture of 610 x 388 drawn at its control's size, so shown as decoded.
     .pictureSize = {610, 388},
     .accessibleName = UiText::BackgroundPicture},
    // Hot zone over the painted launch button.
    {.name = "cmdPokreni",
     .kind = K::Picture,
     .geometry = {504, 350, 97, 33},
     .handCursor = true,
     .stretch = true,
     .accessibleName = UiText::LaunchButton,
     .button = true,
     .tabStop = 3},
    {.name = "lblDEBUG", .kind = K::Label, .geometry = {68, 360, 3, 13}, .visible = false},
    {.name = "cmdClose",
     .kind = K::Picture,
     .geometry = {590, 4, 18, 18},
     .handCursor = true,
     .autoSize = true,
     .picture = ":/images/close.jpg",
     .accessibleName = UiText::CloseButton,
     .button = true,
     .tabStop = 6},
    {.name = "cmdTitleBar",
     .kind = K::Picture,
     .geometry = {8, 4, 557, 18},
     .handCursor = true,
     .stretch = true,
     .autoSize = true,
     .picture = ":/images/titlebar.jpg",
     .accessibleName = UiText::TitleBar},
    {.name = "Label2",
     .kind = K::Label,
     .geometry = {144, 336, 73, 17},
     .visible = false,
     .caption = UiText::InstallCaption,
     .font = kInstall,
     .textColor = kWhite,
     .alignment = Qt::AlignHCenter | Qt::AlignTop},
    {.name = "cmdMinimize",
     .kind = K::Picture,
     .geometry = {569, 4, 18, 18},
     .handCursor = true,
     .autoSize = true,
     .picture = ":/images/minimize.jpg",
     .accessibleName = UiText::MinimizeButton,
     .button = true,
     .tabStop = 5},
    // Hot zone over the painted About button.
    {.name = "cmdAbout",
     .kind = K::Picture,
     .geometry = {4, 350, 69, 33},
     .handCursor = true,
     .accessibleName = UiText::AboutButton,
     .button = true,
     .tabStop = 4},
    {.name = "cmdRezerva", .kind = K::Picture, .geometry = {192, 344, 113, 34}},
    {.name = "pnlPage",
     .kind = K::Panel,
     .geometry = {223, 32, 375, 300},
     .text = "pnlPage",
     .color = kBlack},
    // Starts above the panel so that its row of tabs is never seen.
    {.name = "pgctrlPages",
     .kind = K::PageControl,
     .parent = "pnlPage",
     .geometry = {1, -22, 416, 320}},
    {.name = "TabSheet1",
     .kind = K::Page,
     .parent = "pgctrlPages",
     .caption = UiText::ContentsPage},
    {.name = "imgPicture",
     .kind = K::Picture,
     .parent = "TabSheet1",
     .geometry = {QPoint(96, 24), TfrmMain::kPictureBoxSize},
     .stretch = true,
     .accessibleName = UiText::PictureField},
    {.name = "lblNaslov",
     .kind = K::Label,
     .parent = "TabSheet1",
     .geometry = {8, 0, 353, 25},
     .text = "---",
     .font = kHeading,
     .textColor = kWhite,
     .accessibleName = UiText::TitleField,
     .elide = true},
    {.name = "lblOcjena",
     .kind = K::Label,
     .parent = "TabSheet1",
     .geometry = {24, 112, 57, 28},
     .text = "---",
     .font = kHeading,
     .textColor = kWhite,
     .alignment = Qt::AlignRight | Qt::AlignTop,
     .accessibleName = UiText::RatingField,
     .elide = true},
    {.name = "lblCMDPath",
     .kind = K::Label,
     .parent = "TabSheet1",
     .geometry = {0, 256, 377, 17},
     .visible = false,
     .font = kHolder,
     .textColor = kYellow,
     .color = kHighlight},
    {.name = "lblParam",
     .kind = K::Label,
     .parent = "TabSheet1",
     .geometry = {0, 272, 377, 17},
     .visible = false,
     .font = kHolder,
     .textColor = kYellow,
     .color = kHighlight},
    {.name = "lblOpis",
     .kind = K::Label,
     .parent = "TabSheet1",
     .geometry = {8, 224, 353, 65},
     .font = kDescription,
     .textColor = kWhite,
     .wordWrap = true,
     .accessibleName = UiText::DescriptionField,
     .tabStop = 2,
     .scrolls = true},
    {.name = "lblTitleOcjena",
     .kind = K::Label,
     .parent = "TabSheet1",
     .geometry = {0, 88, 89, 25},
     .caption = UiText::RatingCaption,
     .font = kHeading,
     .textColor = kWhite,
     .alignment = Qt::AlignHCenter | Qt::AlignTop},
    {.name = "memOpis",
     .kind = K::Memo,
     .parent = "TabSheet1",
     .geometry = {376, 176, 385, 81},
     .visible = false,
     .text = "----",
     .font = kMemo,
     .textColor = kBlack,
     .color = kMaroon},
    {.name = "TabSheet2",
     .kind = K::Page,
     .parent = "pgctrlPages",
     .caption = UiText::MediaPlayerPage},
    {.name = "MediaPlayer1",
     .kind = K::MediaPlayer,
     .parent = "TabSheet2",
     .geometry = {137, 224, 253, 20}},
    {.name = "pnlMonitor",
     .kind = K::Panel,
     .parent = "TabSheet2",
     .geometry = {0, 0, 425, 217},
     .color = kWorkspace},
    // The layout gives this button no place of its own; it sits at the page's lower left.
    {.name = "Button1",
     .kind = K::Button,
     .parent = "TabSheet2",
     .geometry = {8, 224, 75, 25},
     .text = "Button1"},
    {.name = "mplyClick",
     .kind = K::MediaPlayer,
     .parent = "TabSheet2",
     .geometry = {136, 248, 253, 20}},
    {.name = "TabSheet3",
     .kind = K::Page,
     .parent = "pgctrlPages",
     .caption = UiText::SearchPage},
    // The search page's own controls: a field over the list of what it finds.
    {.name = "edtPretrazivanje",
     .kind = K::SearchField,
     .parent = "TabSheet3",
     .geometry = {8, 4, 353, 21},
     .font = kDescription,
     .textColor = kBlack,
     .color = kWhite,
     .accessibleName = UiText::SearchField,
     .late = true},
    {.name = "lstRezultati",
     .kind = K::ResultList,
     .parent = "TabSheet3",
     .geometry = {8, 32, 353, 161},
     .font = kTree,
     .textColor = kWhite,
     .color = kBlack,
     .accessibleName = UiText::SearchResults},
    // The chosen result's picture and description, under the list.
    {.name = "imgRezultat",
     .kind = K::Picture,
     .parent = "TabSheet3",
     .geometry = {8, 201, 120, 87},
     .stretch = true,
     .accessibleName = UiText::PictureField},
    // Scrolls as the details page's description does: whole lines, the rest on the wheel.
    {.name = "lblRezultat",
     .kind = K::Label,
     .parent = "TabSheet3",
     .geometry = {136, 201, 225, 87},
     .font = kDescription,
     .textColor = kWhite,
     .wordWrap = true,
     .accessibleName = UiText::DescriptionField,
     .scrolls = true},
    {.name = "TreeView1",
     .kind = K::Tree,
     .geometry = {7, 72, 209, 260},
     .font = kTree,
     .textColor = kWhite,
     .color = kBlack,
     .accessibleName = UiText::ContentsTree,
     .tabStop = 1},
};
#pragma GCC diagnostic pop

}  // namespace

std::span<const ControlSpec> TfrmMain::layout() {
    return kLayout;
}

WindowSpec TfrmMain::windowSpec() {
    return {.caption = UiText::ProductName,
            .color = kBlack,
            .clientSize = {kClientWidth, kClientHeight},
            .font = kWindowFont,
            .layout = kLayout};
}

std::vector<QPixmap> TfrmMain::nodeImages(bool doubleSize) {
    std::vector<QPixmap> images;
    for (const char* name :
         {":/images/node-normal.png", ":/images/node-selected.png", ":/images/node-spare.png"}) {
        const QString path = QString::fromLatin1(name);
        // Through the program's own picture loader, which asks Qt's PNG reader alone.
        QPixmap image = builtinPixmap(doubleSize ? doubleSizePath(path) : path);
        if (doubleSize) image.setDevicePixelRatio(2);
        images.push_back(image);
    }
    return images;
}

}  // namespace dravix
