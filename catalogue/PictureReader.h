#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/Error.h"
#include "common/Picture.h"

namespace dravix {

// Pictures held for the tree (decoded pixels, compressed JPEG bytes) stop at this much memory.
// A picture beyond it is not kept: it is read again each time it is selected.
constexpr qint64 kMaxPictureBytes = 768ll << 20;
// Threads reading pictures at most: the one in the catalogue's order and those for selections.
constexpr int kPictureReadingThreads = 3;

// What became of one picture file the catalogue names.
struct PictureState {
    enum class Kind {
        Waiting,  // not read yet
        Held,     // read and kept
        Failed,   // cannot be read: the entry shows no picture
        NotKept,  // read, but beyond the memory budget: read again when selected
    };
    Kind kind = Kind::Waiting;
    // Held: the picture. NotKept: the copy read again for the selection, while it is selected.
    Picture picture;
    std::optional<Error> error;  // Failed and NotKept: why
};

// Reads the pictures the catalogue names, each file once however many entries name it, and
// holds them. Started, it reads on threads of its own, never on the caller's: one thread in the
// catalogue's order, the selection's picture and those next to it first; while that thread is
// busy, a selection gets a thread of its own (a few at most), so that a file that stalls on the
// medium holds up neither the window nor the next selection.
//
// Everything here may be called from the user-interface thread at any time; nothing called here
// ever waits for the medium. Destroying the reader does not wait either: a thread still inside a
// read finishes it on its own, drops what it read and ends.
class PictureReader {
  public:
    // How one file is read: loadPicture through a reading helper, unless a test puts
    // something else in.
    using Load = std::function<Result<Picture>(const QString& cataloguePath)>;

    struct Options {
        qint64 budgetBytes = kMaxPictureBytes;
        int maxThreads = kPictureReadingThreads;
        Load load;  // empty: the default
    };

    PictureReader();
    explicit PictureReader(Options options);
    ~PictureReader();
    PictureReader(const PictureReader&) = delete;
    PictureReader& operator=(const PictureReader&) = delete;

    // The slot of a picture file in the catalogue's form; a path added before gets its slot
    // back. Slots are numbered in the order of their first adding.
    int add(const QString& cataloguePath);
    int count() const;

    // Reads one picture on the calling thread, now, unless it has been read already; for the
    // author tool, which reads every picture as the walk names it. A picture beyond the budget
    // comes back in the state all the same, as it does for a selection.
    PictureState readNow(int slot);

    // Reading starts on threads of its own. `arrived` is called on one of them whenever
    // pictures have been read since the last takeArrived(), once until then; it must only pass
    // the news on (it is called with the reader's lock held).
    void start(std::function<void()> arrived);
    bool started() const;

    // The selected entry's picture (-1 for none) and the pictures next to it, read before the
    // rest. Each call replaces the one before: a newer selection always wins.
    void prefer(int selected, const std::vector<int>& neighbours = {});

    PictureState state(int slot) const;
    // The slots read since the last call, in the order they were read.
    std::vector<int> takeArrived();
    int settledCount() const;  // slots no longer waiting
    bool allSettled() const;
    qint64 heldBytes() const;

    // Installs the process-wide default loader (tests); empty restores the real one.
    static void setDefaultLoad(Load load);
    // Reading threads of any reader still running. A reader's threads end on their own once it
    // is gone, the last one freeing its pictures; a measurement waits for none to be left so
    // that what they do is counted where it belongs.
    static int threadsRunning();

  private:
    struct Shared;
    static void work(std::shared_ptr<Shared> shared, bool primary);
    void spawnLocked(bool primary);
    std::shared_ptr<Shared> s_;
};

}  // namespace dravix
