#include "skin/SkinPass.h"

#include <QWidget>
#include <algorithm>

#include "skin/SkinFile.h"

namespace dravix {

namespace {

// A skin may name any 32-bit value; Qt's geometry adds position and size in int, so both are
// kept where that sum cannot overflow. Nothing that large is on a screen anyway.
constexpr qint32 kMaxExtent = QWIDGETSIZE_MAX;
qint32 coordinate(qint32 v) {
    return std::clamp(v, -kMaxExtent, kMaxExtent);
}
qint32 extent(qint32 v) {
    return std::clamp(v, 0, kMaxExtent);
}

SkinPicture* pictureTarget(const SkinTargets& t, SkinTarget target) {
    switch (target) {
        case SkinTarget::imgSkin:
            return t.imgSkin;
        case SkinTarget::cmdAbout:
            return t.cmdAbout;
        case SkinTarget::cmdPokreni:
            return t.cmdPokreni;
        case SkinTarget::cmdMinimize:
            return t.cmdMinimize;
        case SkinTarget::cmdClose:
            return t.cmdClose;
        case SkinTarget::cmdTitleBar:
            return t.cmdTitleBar;
        case SkinTarget::cmdRezerva:
            return t.cmdRezerva;
        default:
            break;
    }
    return nullptr;
}

QWidget* plainTarget(const SkinTargets& t, SkinTarget target) {
    switch (target) {
        case SkinTarget::TreeView1:
            return t.TreeView1;
        case SkinTarget::pnlPage:
            return t.pnlPage;
        case SkinTarget::edtPretrazivanje:
            return t.edtPretrazivanje;
        case SkinTarget::lstRezultati:
            return t.lstRezultati;
        default:
            return nullptr;
    }
}

void applyToPicture(SkinPicture* c, SkinKey key, const SkinValue& v) {
    switch (key) {
        case SkinKey::Pic:
            c->setPicture(std::get<Picture>(v));
            break;
        case SkinKey::Top:
            c->setControlTop(coordinate(std::get<qint32>(v)));
            break;
        case SkinKey::Left:
            c->setControlLeft(coordinate(std::get<qint32>(v)));
            break;
        case SkinKey::Width:
            c->setControlWidth(extent(std::get<qint32>(v)));
            break;
        case SkinKey::Height:
            c->setControlHeight(extent(std::get<qint32>(v)));
            break;
        case SkinKey::AutoSize:
            c->setAutoSize(std::get<bool>(v));
            break;
        case SkinKey::Stretch:
            c->setStretch(std::get<bool>(v));
            break;
        case SkinKey::Visible:
            c->setControlVisible(std::get<bool>(v));
            break;
        default:
            break;  // not in these sections' tables
    }
}

// Ground and text colour of a field or a list (its viewport too, where the rows are drawn).
void applyColor(QWidget* w, SkinKey key, const QColor& color) {
    const QPalette::ColorRole role = key == SkinKey::Color ? QPalette::Base : QPalette::Text;
    QList<QWidget*> targets{w};
    if (auto* area = w->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport")))
        targets << area;
    for (QWidget* t : targets) {
        QPalette p = t->palette();
        p.setColor(role, color);
        if (role == QPalette::Base) p.setColor(QPalette::Window, color);
        t->setPalette(p);
    }
}

// The tree and the panel take geometry only; each key changes one coordinate and keeps the rest.
void applyToWidget(QWidget* w, SkinKey key, const SkinValue& v) {
    if (key == SkinKey::Color || key == SkinKey::FontColor)
        return applyColor(w, key, std::get<QColor>(v));
    const qint32 n = std::get<qint32>(v);
    switch (key) {
        case SkinKey::Top:
            w->move(w->x(), coordinate(n));
            break;
        case SkinKey::Left:
            w->move(coordinate(n), w->y());
            break;
        case SkinKey::Width:
            w->resize(extent(n), w->height());
            break;
        case SkinKey::Height:
            w->resize(w->width(), extent(n));
            break;
        default:
            break;  // not in these sections' tables
    }
}

}  // namespace

Result<void> ReArrangeForm(const SkinTargets& targets) {
    const IniFile skin(skinFilePath(targets.appPath));
    // The author hears of a read error from this very read: read again for the tool's own
    // check, a file the medium lost meanwhile would pass for one that was never there.
    if (targets.sink && skin.fileReadError()) reportSkinFileRead(skin, *targets.sink);
    Result<void> outcome;
    forEachSkinValue(skin, targets.appPath, [&](const SkinItem& item) {
        if (!item.converted) {
            const Error& e = item.converted.error();
            if (targets.sink) targets.sink->error(e.file, e.line, e.message);
            outcome = e;
            return false;
        }
        // A missing target still has its value converted: a broken value ends the pass
        // whether or not there is a control to take it.
        if (SkinPicture* c = pictureTarget(targets, item.section.target))
            applyToPicture(c, item.key, *item.converted);
        else if (QWidget* w = plainTarget(targets, item.section.target))
            applyToWidget(w, item.key, *item.converted);
        return true;
    });
    return outcome;
}

}  // namespace dravix
