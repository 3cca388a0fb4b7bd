// The picture reader: every picture once, in the walk's order, on threads of its own; the
// selection first; a memory budget; files that cannot be read; and no waiting on a read that
// the medium holds up.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "catalogue/PictureReader.h"

namespace dravix {
namespace {

using namespace std::chrono_literals;
using Kind = PictureState::Kind;

QByteArray bmp(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return test::encoded(image, "BMP");
}

// Stands in for the medium: every path reads as a small BMP, except those held back, whose
// reads wait until they are let go. Counts the reads of each path and notes on which thread.
class Medium {
  public:
    ~Medium() { releaseAll(); }

    PictureReader::Load load() {
        return [this](const QString& path) -> Result<Picture> {
            {
                std::unique_lock<std::mutex> lock(m_);
                ++reads_[path];
                order_.push_back(path);
                threads_.insert(std::this_thread::get_id());
                entered_.notify_all();
                changed_.wait(lock, [&] { return !held_.contains(path); });
            }
            if (path.endsWith(QLatin1String(".missing")))
                return Error{ErrorKind::NotFound, path, 0, QStringLiteral("not found")};
            return loadPictureFromBytes(bmp(QSize(4, 3), Qt::red), QStringLiteral("bmp"), path);
        };
    }
    void hold(const QString& path) {
        std::lock_guard<std::mutex> lock(m_);
        held_.insert(path);
    }
    void release(const QString& path) {
        std::lock_guard<std::mutex> lock(m_);
        held_.erase(path);
        changed_.notify_all();
    }
    void releaseAll() {
        std::lock_guard<std::mutex> lock(m_);
        held_.clear();
        changed_.notify_all();
    }
    // Waits until a read of the path has begun.
    bool waitEntered(const QString& path) {
        std::unique_lock<std::mutex> lock(m_);
        return entered_.wait_for(lock, 20s, [&] { return reads_.count(path) > 0; });
    }
    int reads(const QString& path) {
        std::lock_guard<std::mutex> lock(m_);
        return reads_.count(path) ? reads_[path] : 0;
    }
    std::vector<QString> order() {
        std::lock_guard<std::mutex> lock(m_);
        return order_;
    }
    std::set<std::thread::id> threads() {
        std::lock_guard<std::mutex> lock(m_);
        return threads_;
    }

  private:
    std::mutex m_;
    std::condition_variable changed_, entered_;
    std::set<QString> held_;
    std::map<QString, int> reads_;
    std::vector<QString> order_;
    std::set<std::thread::id> threads_;
};

// Polls a condition for a while; reads finish on other threads.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 4000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

QString file(int i) {
    return QStringLiteral("\\disc\\Slike\\p%1.bmp").arg(i);
}

TEST(PictureReader, ReadsEachFileOnceInTheWalksOrderOnThreadsOfItsOwn) {
    Medium medium;
    PictureReader reader({.load = medium.load()});
    for (int i = 0; i < 6; ++i) EXPECT_EQ(reader.add(file(i)), i);
    EXPECT_EQ(reader.add(file(2)), 2);  // named again: the same slot
    EXPECT_EQ(reader.count(), 6);
    // Nothing is read before the start, not even for a selection: a read would have to come
    // from a thread, and there is none yet.
    reader.prefer(3);
    EXPECT_FALSE(reader.started());
    EXPECT_TRUE(medium.order().empty());
    EXPECT_TRUE(medium.threads().empty());
    EXPECT_EQ(reader.state(3).kind, Kind::Waiting);
    reader.prefer(-1);

    std::atomic<int> told{0};
    reader.start([&] { ++told; });
    ASSERT_TRUE(eventually([&] { return reader.allSettled(); }));
    std::vector<QString> expected;
    for (int i = 0; i < 6; ++i) expected.push_back(file(i));
    EXPECT_EQ(medium.order(), expected);
    EXPECT_FALSE(medium.threads().contains(std::this_thread::get_id()));
    for (int i = 0; i < 6; ++i) {
        const PictureState st = reader.state(i);
        EXPECT_EQ(st.kind, Kind::Held) << i;
        EXPECT_EQ(st.picture.size(), QSize(4, 3)) << i;
    }
    // Told, and told again only once the news has been taken.
    EXPECT_GE(told.load(), 1);
    std::vector<int> arrived = reader.takeArrived();
    std::sort(arrived.begin(), arrived.end());
    EXPECT_EQ(arrived, std::vector<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(reader.takeArrived().empty());
}

TEST(PictureReader, TheSelectionAndItsNeighboursDoNotWaitForAStalledRead) {
    Medium medium;
    medium.hold(file(0));
    PictureReader reader({.load = medium.load()});
    for (int i = 0; i < 10; ++i) reader.add(file(i));
    reader.start([] {});
    ASSERT_TRUE(medium.waitEntered(file(0)));  // the walk's order begins with a stalled file

    reader.prefer(7, {8, 9});
    ASSERT_TRUE(eventually([&] {
        return reader.state(7).kind == Kind::Held && reader.state(8).kind == Kind::Held &&
               reader.state(9).kind == Kind::Held;
    }));
    EXPECT_EQ(reader.state(0).kind, Kind::Waiting);
    EXPECT_EQ(reader.state(3).kind, Kind::Waiting);  // the walk's order waits for its file
    EXPECT_EQ(reader.state(7).picture.size(), QSize(4, 3));

    medium.release(file(0));
    ASSERT_TRUE(eventually([&] { return reader.allSettled(); }));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(medium.reads(file(i)), 1) << i;
}

TEST(PictureReader, ANewerSelectionWins) {
    Medium medium;
    medium.hold(file(0));
    medium.hold(file(5));
    PictureReader reader({.load = medium.load()});
    for (int i = 0; i < 12; ++i) reader.add(file(i));
    reader.start([] {});
    ASSERT_TRUE(medium.waitEntered(file(0)));
    reader.prefer(5);
    ASSERT_TRUE(medium.waitEntered(file(5)));  // the selection's own read stalls too
    // Selected next: read at once, although two reads are held up, and before any neighbour of
    // the selection before it.
    reader.prefer(10, {11});
    ASSERT_TRUE(eventually([&] { return reader.state(10).kind == Kind::Held; }));
    ASSERT_TRUE(eventually([&] { return reader.state(11).kind == Kind::Held; }));
    EXPECT_EQ(reader.state(6).kind, Kind::Waiting);
    EXPECT_EQ(reader.state(5).kind, Kind::Waiting);

    medium.releaseAll();
    ASSERT_TRUE(eventually([&] { return reader.allSettled(); }));
    EXPECT_EQ(reader.state(5).kind, Kind::Held);  // read all the same, and kept
}

TEST(PictureReader, BeyondTheBudgetAPictureIsReadAgainOnlyWhileSelected) {
    Medium medium;
    const qint64 one =
        loadPictureFromBytes(bmp(QSize(4, 3), Qt::red), QStringLiteral("bmp"))->heldBytes();
    // One thread: what it reads comes in the order it was asked for.
    PictureReader reader({.budgetBytes = 2 * one, .maxThreads = 1, .load = medium.load()});
    for (int i = 0; i < 4; ++i) reader.add(file(i));
    reader.start([] {});
    ASSERT_TRUE(eventually([&] { return reader.allSettled(); }));
    EXPECT_EQ(reader.state(0).kind, Kind::Held);
    EXPECT_EQ(reader.state(1).kind, Kind::Held);
    for (int i : {2, 3}) {
        const PictureState st = reader.state(i);
        EXPECT_EQ(st.kind, Kind::NotKept) << i;
        EXPECT_TRUE(st.picture.isEmpty()) << i;
        ASSERT_TRUE(st.error.has_value()) << i;
        EXPECT_TRUE(st.error->message.contains(QLatin1String("MB"))) << i;
    }
    EXPECT_EQ(reader.heldBytes(), 2 * one);

    reader.takeArrived();
    reader.prefer(2);
    ASSERT_TRUE(eventually([&] { return !reader.state(2).picture.isEmpty(); }));
    EXPECT_EQ(medium.reads(file(2)), 2);
    EXPECT_EQ(reader.takeArrived(), std::vector<int>{2});
    // Selected again while still selected: not read a third time. A selection comes before the
    // catalogue's order, so once a file added after it has been read, a third read would have
    // come first.
    reader.prefer(2);
    const int later = reader.add(file(9));
    ASSERT_TRUE(eventually([&] { return reader.state(later).kind != Kind::Waiting; }));
    EXPECT_EQ(medium.reads(file(2)), 2);
    // Another selection drops it.
    reader.prefer(3);
    EXPECT_TRUE(reader.state(2).picture.isEmpty());
    ASSERT_TRUE(eventually([&] { return !reader.state(3).picture.isEmpty(); }));
    EXPECT_EQ(reader.heldBytes(), 2 * one);
    EXPECT_EQ(medium.reads(file(0)), 1);  // held ones are never read again
}

TEST(PictureReader, FilesThatCannotBeReadLeaveTheirSlotsWithoutAPicture) {
    QTemporaryDir dir;
    const QString root = test::catalogueForm(dir.path());
    test::writeFile(dir.path(), "good.bmp", bmp(QSize(5, 5), Qt::blue));
    test::writeFile(dir.path(), "ejected.bmp", bmp(QSize(5, 5), Qt::blue));
    test::writeFile(dir.path(), "changed.bmp", bmp(QSize(5, 5), Qt::blue));
    test::writeFile(dir.path(), "unknown.tga", "x");
    QDir().mkpath(dir.path() + "/folder.bmp");
    PictureReader reader;  // the real reading
    const int good = reader.add(root + "\\good.bmp");
    const int missing = reader.add(root + "\\missing.jpg");
    const int unknown = reader.add(root + "\\unknown.tga");
    const int folder = reader.add(root + "\\folder.bmp");
    const int ejected = reader.add(root + "\\ejected.bmp");
    const int changed = reader.add(root + "\\changed.bmp");
    // Named when the catalogue was walked; by the time they are read, one is gone and one
    // holds something else.
    ASSERT_TRUE(QFile::remove(dir.path() + "/ejected.bmp"));
    test::writeFile(dir.path(), "changed.bmp", "BM this is no longer a bitmap");
    reader.start([] {});
    ASSERT_TRUE(eventually([&] { return reader.allSettled(); }));
    EXPECT_EQ(reader.state(good).kind, Kind::Held);
    EXPECT_EQ(reader.state(good).picture.size(), QSize(5, 5));
    for (int slot : {missing, unknown, folder, ejected, changed}) {
        const PictureState st = reader.state(slot);
        EXPECT_EQ(st.kind, Kind::Failed) << slot;
        EXPECT_TRUE(st.picture.isEmpty()) << slot;
        ASSERT_TRUE(st.error.has_value()) << slot;
        EXPECT_FALSE(st.error->message.isEmpty()) << slot;
    }
    EXPECT_EQ(reader.state(ejected).error->kind, ErrorKind::NotFound);
}

TEST(PictureReader, ReadNowReadsOnTheCallersThreadAndOnce) {
    Medium medium;
    const qint64 one =
        loadPictureFromBytes(bmp(QSize(4, 3), Qt::red), QStringLiteral("bmp"))->heldBytes();
    PictureReader reader({.budgetBytes = one, .load = medium.load()});
    const int a = reader.add(file(0));
    const int b = reader.add(file(1));
    const int missing = reader.add(QStringLiteral("\\disc\\x.missing"));
    EXPECT_EQ(reader.readNow(a).kind, Kind::Held);
    EXPECT_EQ(reader.readNow(a).kind, Kind::Held);
    EXPECT_EQ(medium.reads(file(0)), 1);
    // Beyond the budget: not kept, but handed back all the same.
    const PictureState st = reader.readNow(b);
    EXPECT_EQ(st.kind, Kind::NotKept);
    EXPECT_EQ(st.picture.size(), QSize(4, 3));
    EXPECT_TRUE(reader.state(b).picture.isEmpty());
    EXPECT_EQ(reader.readNow(missing).kind, Kind::Failed);
    EXPECT_EQ(medium.threads(), std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_TRUE(reader.allSettled());
}

TEST(PictureReader, GoingAwayNeverWaitsForAStalledRead) {
    auto medium = std::make_shared<Medium>();
    medium->hold(file(0));
    std::weak_ptr<Medium> stillUsed = medium;
    std::atomic<int> toldAfterwards{0};
    std::atomic<bool> gone{false};
    {
        // The loader keeps the medium for as long as a reading thread keeps the reader's state.
        PictureReader reader(
            {.load = [medium](const QString& path) { return medium->load()(path); }});
        reader.add(file(0));
        reader.add(file(1));
        reader.start([&] {
            if (gone) ++toldAfterwards;
        });
        ASSERT_TRUE(medium->waitEntered(file(0)));
        reader.prefer(1);
        ASSERT_TRUE(eventually([&] { return reader.state(1).kind == Kind::Held; }));
        // Goes out of scope with the read of file 0 still held up: a join would never return.
    }
    gone = true;
    Medium* m = medium.get();
    medium.reset();
    m->releaseAll();
    // The stalled thread finishes its read, drops it, and lets the state go.
    ASSERT_TRUE(eventually([&] { return stillUsed.expired(); }));
    EXPECT_EQ(toldAfterwards.load(), 0);
}

}  // namespace
}  // namespace dravix
