#include "catalogue/PictureReader.h"

#include <chrono>

#include <QHash>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace dravix {

namespace {

std::mutex& defaultLoadMutex() {
    static std::mutex m;
    return m;
}

// News of pictures nobody is waiting for comes at most this often: one frame at 60 Hz.
constexpr std::chrono::milliseconds kNewsInterval{16};

PictureReader::Load& defaultLoadSlot() {
    static PictureReader::Load load;
    return load;
}

// Nothing may leave a reading thread; a picture that cannot be read shows none.
Result<Picture> loadSafely(const PictureReader::Load& load, const QString& file) {
    try {
        return load(file);
    } catch (const std::bad_alloc&) {
        return Error{ErrorKind::TooLarge, file, 0,
                     QStringLiteral("not enough memory to read the picture")};
    } catch (...) {
        return Error{ErrorKind::IoError, file, 0, QStringLiteral("the picture cannot be read")};
    }
}

PictureReader::Load defaultLoad() {
    std::lock_guard<std::mutex> lock(defaultLoadMutex());
    if (defaultLoadSlot()) return defaultLoadSlot();
    // The medium may hold a read up for as long as it likes: a helper waits for it, where
    // there is one, rather than a thread of the menu.
    return [](const QString& path) { return loadPicture(path, FileReading::ByHelper); };
}

}  // namespace

struct PictureReader::Shared {
    struct Slot {
        QString file;
        PictureState::Kind kind = PictureState::Kind::Waiting;
        bool reading = false;
        Picture picture;
        std::optional<Error> error;
    };

    Options options;
    mutable std::mutex mutex;
    std::condition_variable wake;  // work for the threads, or the end
    std::vector<Slot> files;
    QHash<QString, int> byPath;
    size_t cursor = 0;           // catalogue order: no slot before it is still waiting unread
    std::vector<int> preferred;  // the selection's picture first, then its neighbours
    int wanted = -1;             // the selection's picture
    int spareSlot = -1;          // a picture beyond the budget, read again for the selection
    Picture spare;               // ... and what that gave
    qint64 held = 0;
    int settled = 0;
    std::vector<int> arrived;
    bool told = false;  // `arrivedHook` called since the last takeArrived
    std::chrono::steady_clock::time_point lastTold;
    std::function<void()> arrivedHook;
    bool started = false;
    bool closed = false;
    int threads = 0;
    int idleHelpers = 0;  // threads for selections waiting for one
    bool primaryBusy = false;

    bool wantsRead(int slot) const {
        const Slot& s = files[size_t(slot)];
        if (s.reading) return false;
        if (s.kind == PictureState::Kind::Waiting) return true;
        // Beyond the budget: read again for the selection, once for each time it is selected.
        return s.kind == PictureState::Kind::NotKept && slot == wanted && spareSlot != slot;
    }

    // The next slot to read: a preferred one, else (for the thread in catalogue order) the
    // next one waiting; -1 when there is none.
    int pickLocked(bool primary) {
        for (int slot : preferred)
            if (wantsRead(slot)) return slot;
        if (!primary) return -1;
        while (cursor < files.size()) {
            const size_t i = cursor++;
            if (wantsRead(int(i))) return int(i);
        }
        return -1;
    }

    bool preferredWorkLocked() const {
        return std::any_of(preferred.begin(), preferred.end(),
                           [this](int slot) { return wantsRead(slot); });
    }

    PictureState stateLocked(int slot) const {
        PictureState st;
        if (slot < 0 || size_t(slot) >= files.size()) return st;
        const Slot& s = files[size_t(slot)];
        st.kind = s.kind;
        st.error = s.error;
        if (s.kind == PictureState::Kind::Held) st.picture = s.picture;
        if (s.kind == PictureState::Kind::NotKept && spareSlot == slot) st.picture = spare;
        return st;
    }

    // Keeps what one read gave. Returns the picture read, kept or not.
    Picture settleLocked(int slot, Result<Picture> read) {
        Slot& s = files[size_t(slot)];
        s.reading = false;
        const bool first = s.kind == PictureState::Kind::Waiting;
        Picture picture;
        if (read) picture = *read;
        if (first) {
            ++settled;
            if (!read) {
                s.kind = PictureState::Kind::Failed;
                s.error = read.error();
            } else if (held + picture.heldBytes() <= options.budgetBytes) {
                s.kind = PictureState::Kind::Held;
                s.picture = picture;
                held += picture.heldBytes();
            } else {
                s.kind = PictureState::Kind::NotKept;
                s.error = Error{ErrorKind::TooLarge, s.file, 0,
                                QStringLiteral("the pictures held for the tree would take more "
                                               "than %1 MB; this one is read again each time it "
                                               "is selected")
                                    .arg(options.budgetBytes >> 20)};
            }
        }
        // A picture read again for the selection stays only while it is selected; one that can
        // no longer be read (the disc changed, or went) leaves the selection without a picture
        // and is not asked for again until it is selected again.
        if (s.kind == PictureState::Kind::NotKept && slot == wanted) {
            spareSlot = slot;
            spare = picture;
        }
        arrived.push_back(slot);
        const bool urgent =
            slot == wanted ||
            std::find(preferred.begin(), preferred.end(), slot) != preferred.end() ||
            !workLeftLocked();
        tellLocked(urgent);
        return picture;
    }

    // Whether any slot is still to be read (by any thread).
    bool workLeftLocked() const {
        if (preferredWorkLocked()) return true;
        for (size_t i = cursor; i < files.size(); ++i)
            if (wantsRead(int(i))) return true;
        return false;
    }

    // The window hears at once of the selection's picture and those next to it, and of the
    // last one to be read; of the others, in a run of quick reads, at most once a frame, so
    // that a disc of small pictures does not wake the window (and this thread with it) for each
    // one. What is held back goes with the next news: at the latest, the last picture's.
    void tellLocked(bool urgent = true) {
        if (told || !arrivedHook || closed) return;
        const auto now = std::chrono::steady_clock::now();
        if (!urgent && now - lastTold < kNewsInterval) return;
        told = true;
        lastTold = now;
        arrivedHook();
    }
};

PictureReader::PictureReader() : PictureReader(Options{}) {}

PictureReader::PictureReader(Options options) : s_(std::make_shared<Shared>()) {
    if (!options.load) options.load = defaultLoad();
    options.maxThreads = std::max(1, options.maxThreads);
    s_->options = std::move(options);
}

PictureReader::~PictureReader() {
    // No thread is waited for: one may be stuck in a read for as long as the medium likes. Each
    // holds the shared state and ends when it next looks at it.
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->closed = true;
    s_->arrivedHook = nullptr;
    s_->wake.notify_all();
}

void PictureReader::setDefaultLoad(Load load) {
    std::lock_guard<std::mutex> lock(defaultLoadMutex());
    defaultLoadSlot() = std::move(load);
}

int PictureReader::add(const QString& cataloguePath) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    const auto found = s_->byPath.constFind(cataloguePath);
    if (found != s_->byPath.cend()) return *found;
    const int slot = int(s_->files.size());
    s_->files.emplace_back().file = cataloguePath;
    s_->byPath.insert(cataloguePath, slot);
    s_->wake.notify_all();
    return slot;
}

int PictureReader::count() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return int(s_->files.size());
}

PictureState PictureReader::readNow(int slot) {
    std::unique_lock<std::mutex> lock(s_->mutex);
    if (slot < 0 || size_t(slot) >= s_->files.size()) return {};
    Shared::Slot& s = s_->files[size_t(slot)];
    const bool again = s.kind == PictureState::Kind::NotKept;
    if (s.kind != PictureState::Kind::Waiting && !again) return s_->stateLocked(slot);
    s.reading = true;
    const QString file = s.file;
    lock.unlock();
    Result<Picture> read = loadSafely(s_->options.load, file);
    lock.lock();
    const Picture picture = s_->settleLocked(slot, std::move(read));
    PictureState st = s_->stateLocked(slot);
    if (st.kind == PictureState::Kind::NotKept) st.picture = picture;
    return st;
}

void PictureReader::start(std::function<void()> arrived) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    if (s_->started || s_->closed) return;
    s_->started = true;
    s_->arrivedHook = std::move(arrived);
    spawnLocked(true);
    if (!s_->arrived.empty()) s_->tellLocked();
}

bool PictureReader::started() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->started;
}

namespace {
std::atomic<int> gThreadsRunning{0};
}  // namespace

int PictureReader::threadsRunning() {
    return gThreadsRunning.load();
}

void PictureReader::spawnLocked(bool primary) {
    try {
        ++gThreadsRunning;
        std::thread([s = s_, primary]() mutable {
            work(std::move(s), primary);  // the shared state, if this was its last holder, is gone
            --gThreadsRunning;
        }).detach();
        ++s_->threads;
    } catch (const std::system_error&) {
        --gThreadsRunning;
        // No thread to be had: what is not read stays without a picture, as a failed read would.
    }
}

void PictureReader::prefer(int selected, const std::vector<int>& neighbours) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    const int n = int(s_->files.size());
    if (selected >= n) selected = -1;
    if (selected != s_->wanted) {
        s_->wanted = selected;
        s_->spareSlot = -1;
        s_->spare = Picture();
    }
    s_->preferred.clear();
    if (selected >= 0) s_->preferred.push_back(selected);
    for (int slot : neighbours)
        if (slot >= 0 && slot < n && slot != selected) s_->preferred.push_back(slot);
    if (!s_->started || s_->closed) return;
    // The thread in catalogue order may be inside a long read: the selection does not wait
    // for it.
    if (s_->primaryBusy && s_->idleHelpers == 0 && s_->threads < s_->options.maxThreads &&
        s_->preferredWorkLocked())
        spawnLocked(false);
    s_->wake.notify_all();
}

PictureState PictureReader::state(int slot) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->stateLocked(slot);
}

std::vector<int> PictureReader::takeArrived() {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->told = false;
    return std::exchange(s_->arrived, {});
}

int PictureReader::settledCount() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->settled;
}

bool PictureReader::allSettled() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->settled == int(s_->files.size());
}

qint64 PictureReader::heldBytes() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->held;
}

void PictureReader::work(std::shared_ptr<Shared> s, bool primary) {
    std::unique_lock<std::mutex> lock(s->mutex);
    while (!s->closed) {
        const int slot = s->pickLocked(primary);
        if (slot < 0) {
            if (!primary) ++s->idleHelpers;
            s->wake.wait(lock);
            if (!primary) --s->idleHelpers;
            continue;
        }
        Shared::Slot& pending = s->files[size_t(slot)];
        pending.reading = true;
        const QString file = pending.file;
        if (primary) s->primaryBusy = true;
        lock.unlock();
        // The one place that waits for the medium, with nothing locked.
        Result<Picture> read = loadSafely(s->options.load, file);
        lock.lock();
        if (primary) s->primaryBusy = false;
        if (s->closed) break;
        s->settleLocked(slot, std::move(read));
    }
    --s->threads;
}

}  // namespace dravix
