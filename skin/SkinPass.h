#pragma once

#include <QString>
#include <QWidget>

#include "common/Error.h"
#include "common/Picture.h"

namespace dravix {

// A picture control as the skin pass sees it: one setter for each key of a picture section.
// The window's picture controls implement it, so the skin builds against no window.
class SkinPicture {
  public:
    virtual void setPicture(const Picture& picture) = 0;
    virtual void setControlTop(int top) = 0;
    virtual void setControlLeft(int left) = 0;
    virtual void setControlWidth(int width) = 0;
    virtual void setControlHeight(int height) = 0;
    virtual void setAutoSize(bool on) = 0;
    virtual void setStretch(bool on) = 0;
    virtual void setControlVisible(bool visible) = 0;

  protected:
    ~SkinPicture() = default;
};

// The main window's controls that a skin file may change.
struct SkinTargets {
    QString appPath;  // gbAppPath
    SkinPicture* imgSkin = nullptr;
    SkinPicture* cmdAbout = nullptr;
    SkinPicture* cmdPokreni = nullptr;
    SkinPicture* cmdMinimize = nullptr;
    SkinPicture* cmdClose = nullptr;
    SkinPicture* cmdTitleBar = nullptr;
    QWidget* TreeView1 = nullptr;
    QWidget* pnlPage = nullptr;
    SkinPicture* cmdRezerva = nullptr;
    QWidget* edtPretrazivanje = nullptr;  // the search field and its result list: colours too
    QWidget* lstRezultati = nullptr;
    DiagnosticSink* sink = nullptr;  // null in the menu
};

// Applies gbAppPath + "\DravixCD.inf" to the targets, section by section and key by key, each
// property at once. A value that cannot be converted, or a picture that cannot be loaded, ends
// the pass at that key: it is reported to the sink and returned (what came before it stays).
Result<void> ReArrangeForm(const SkinTargets& targets);

}  // namespace dravix
