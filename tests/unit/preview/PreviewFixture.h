#pragma once

// A disc folder shown in the menu window with the live preview on it, and the ways editors
// save a file.
#include "../ui/UiFixture.h"

#include <QFile>
#include <filesystem>

#include "ui/Preview.h"

namespace dravix::test {

inline QByteArray catalogueWith(const QByteArray& titleOfB, const QByteArray& extraItems = "") {
    return "[Grupa]\nIgre=\nAlati=\n[Igre]\nA=\n" + extraItems + "B=\nC=\n[Alati]\nT=\n" +
           "[A]\nNaslov=Prva\nOpis=jedan\n[B]\nNaslov=" + titleOfB + "\nOpis=dva\n" +
           "[C]\nNaslov=Treca\n[T]\nNaslov=Alat\n[D]\nNaslov=Nova\n";
}

// Every file write as one write() of the whole text, as most editors do.
inline void overwrite(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// An editor's safe save: the new text in a file beside the old, renamed over it.
inline void saveByRename(const QString& path, const QByteArray& bytes) {
    const QString temp = path + QStringLiteral(".tmp~");
    overwrite(temp, bytes);
    // Over the old file in one step, as rename() does and MoveFileEx on Windows.
    std::error_code error;
    std::filesystem::rename(temp.toStdWString(), path.toStdWString(), error);
    ASSERT_FALSE(error) << error.message();
}

class PreviewFixture : public ::testing::Test {
  public:
    void SetUp() override {
        folder.writeCatalogue(catalogueWith("Druga"));
        window = showMainWindow(folder);
        live = std::make_unique<LivePreview>(*window);
        QObject::connect(live.get(), &LivePreview::reloaded,
                         [this](const QString& fault) { faults << fault; });
    }
    QString cataloguePath() const { return folder.nativePath() + QStringLiteral("/CDIndex.inf"); }
    // Waits until the preview has told of a reload (shown or refused) after `before`.
    bool waitForReload(qsizetype before) {
        return waitUntil([&] { return faults.size() > before && !live->isLoading(); }, 10000);
    }
    QStringList selectedSections() const { return sectionPath(window->session().selected()); }
    void clickItem(const QStringList& path) {
        const QModelIndex node = nodeAt(treeOf(*window), path);
        ASSERT_TRUE(node.isValid());
        clickNode(*window, node);
    }

    DiscFolder folder;
    std::unique_ptr<TfrmMain> window;
    std::unique_ptr<LivePreview> live;
    QStringList faults;
};

}  // namespace dravix::test
