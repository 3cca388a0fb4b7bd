#pragma once

#include <QString>
#include <QWidget>

#include "common/Error.h"

namespace dravix {

class PictureControl;

// The main window's controls that a skin file may change.
struct SkinTargets {
    QString appPath;  // gbAppPath
    PictureControl* imgSkin = nullptr;
    PictureControl* cmdAbout = nullptr;
    PictureControl* cmdPokreni = nullptr;
    PictureControl* cmdMinimize = nullptr;
    PictureControl* cmdClose = nullptr;
    PictureControl* cmdTitleBar = nullptr;
    QWidget* TreeView1 = nullptr;
    QWidget* pnlPage = nullptr;
    DiagnosticSink* sink = nullptr;  // null in the menu
};

// Applies gbAppPath + "\DravixCD.inf" to the targets, section by section and key by key, each
// property at once. A value that cannot be converted, or a picture that cannot be loaded, ends
// the pass at that key by throwing DravixException (after reporting it to the sink).
void ReArrangeForm(const SkinTargets& targets);

}  // namespace dravix
