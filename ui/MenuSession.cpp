#include "ui/MenuSession.h"

#include <QMetaObject>
#include <algorithm>
#include <limits>

#include "catalogue/Catalogue.h"
#include "catalogue/Launch.h"
#include "catalogue/PictureReader.h"
#include "catalogue/SearchIndex.h"
#include "ui/ErrorGuard.h"

namespace dravix {

namespace {

// The splash's bar counts a picture file as this many catalogue items: reading one from the
// medium takes far longer than the walk takes for an item.
constexpr int kPictureWork = 100;
// Pictures wanted after the selection's own: those of the nodes that follow it in the walk,
// which the arrow keys reach next.
constexpr int kPicturesAhead = 3;

int clampedToInt(qint64 v) {
    return int(std::min<qint64>(v, std::numeric_limits<int>::max()));
}

}  // namespace

MenuSession::MenuSession(Options options, QObject* parent) : QObject(parent), options_(options) {}

MenuSession::~MenuSession() {
    indexBuild_.reset();
    // First, so that no news of a picture is posted to a session on its way out; a read still
    // on the medium is not waited for.
    pictures_.reset();
}

void MenuSession::openCatalogueFile() {
    file_.emplace(catalogueFilePath(appPath_));
}

void MenuSession::fill(const std::function<void(bool)>& setBusyCursor) {
    FillContext context;
    context.appPath = appPath_;
    context.catalogue = catalogueFile();
    context.sink = options_.sink;
    context.setBusyCursor = setBusyCursor;
    context.progress = [this](int done, int listed, int pictures) {
        walkDone_ = done;
        walkListed_ = listed;
        picturesNamed_ = pictures;
        reportStartupProgress();
    };
    // The tree is empty while the walk runs.
    dropCatalogue();
    emit catalogueChanged(nullptr);
    pictures_ = std::make_unique<PictureReader>();
    if (options_.reading == PictureReading::DuringFill) context.readPicturesNow = pictures_.get();
    // However the fill ends, the splash loses its progress bar unless pictures are still to
    // come from the medium.
    struct AfterFill {
        MenuSession* s;
        ~AfterFill() { s->endStartupProgressIfSettled(); }
    } after{this};
    if (!context.catalogue) return;  // never opened: nothing to add, no hourglass
    auto walked = std::make_shared<const Catalogue>(walkCatalogue(context));
    // The pictures, each file once, in the order the walk named them; read once the window is
    // up (startReadingPictures).
    if (options_.reading == PictureReading::InBackground)
        for (const QString& file : walked->pictures) pictures_->add(file);
    catalogue_ = std::move(walked);
    emit catalogueChanged(catalogue_);
}

void MenuSession::setCatalogue(std::shared_ptr<const Catalogue> catalogue) {
    dropCatalogue();
    pictures_ = std::make_unique<PictureReader>();
    if (catalogue)
        for (const QString& file : catalogue->pictures) {
            const int slot = pictures_->add(file);
            if (options_.reading == PictureReading::DuringFill) pictures_->readNow(slot);
        }
    catalogue_ = std::move(catalogue);
    emit catalogueChanged(catalogue_);
    if (readingWanted_) startReadingPictures();
}

// Nothing may keep pointing into the catalogue that goes: the selection, a search index built
// over it.
void MenuSession::dropCatalogue() {
    const bool hadSelection = selected_ != nullptr;
    selected_ = nullptr;
    shownPicture_ = -1;
    indexBuild_.reset();  // waits for the build to give up: the entries go now
    searchIndex_.reset();
    searchIndexOf_ = nullptr;
    catalogue_.reset();
    if (!hadSelection) return;
    details_ = EntryDetails();
    emit detailsChanged(details_);
}

void MenuSession::select(const CatalogueEntry* entry) {
    selected_ = entry;
    EntryDetails d;
    if (const TMyRec* r = entry ? entry->record.get() : nullptr) {
        d.title = r->Naslov;
        d.rating = r->Ocjena;
        d.description = r->Opis;
        d.command = r->CMDPath;
        const LaunchTarget target = launchTargetOf(appPath_, r);
        d.launchCommand = target.P;
        d.launchDocument = target.Q;
    }
    // What has come from the medium so far: it shares the data, not the decoded pixels. A
    // picture still on its way is told of when it arrives.
    d.picture = wantPicture(entry);
    details_ = std::move(d);
    emit detailsChanged(details_);
}

// The launch target is the selected entry's own; the details only show it.
void MenuSession::launch() const {
    procPokreni(details_.launchCommand, details_.launchDocument);
}

Picture MenuSession::wantPicture(const CatalogueEntry* entry) {
    const TMyRec* r = entry ? entry->record.get() : nullptr;
    shownPicture_ = r ? r->picture : -1;
    if (!pictures_) return Picture();
    std::vector<int> next;
    if (entry) {
        for (int slot = entry->nextPicture; slot <= entry->nextPicture + kPicturesAhead; ++slot)
            if (slot != shownPicture_) next.push_back(slot);
        if (entry->nextPicture > 0) next.push_back(entry->nextPicture - 1);  // the one before
    }
    pictures_->prefer(shownPicture_, next);
    if (shownPicture_ < 0) return Picture();
    PictureState st = pictures_->state(shownPicture_);
    // The author tool reads on its own thread: a picture beyond the budget is read again here.
    if (options_.reading == PictureReading::DuringFill && st.kind == PictureState::Kind::NotKept &&
        st.picture.isEmpty())
        st = pictures_->readNow(shownPicture_);
    return st.picture;
}

void MenuSession::startReadingPictures() {
    if (!pictures_ || options_.reading != PictureReading::InBackground || pictures_->started())
        return;
    readingWanted_ = true;
    // Called on a reading thread: it only posts the news to this session's thread.
    pictures_->start([this] {
        QMetaObject::invokeMethod(
            this,
            [this] { guarded(QStringLiteral("picturesArrived"), [this] { onPicturesArrived(); }); },
            Qt::QueuedConnection);
    });
}

void MenuSession::onPicturesArrived() {
    if (!pictures_) return;
    const std::vector<int> arrived = pictures_->takeArrived();
    // Only the selection's own picture is told of, whatever else came: a newer selection wins.
    if (shownPicture_ >= 0 &&
        std::find(arrived.begin(), arrived.end(), shownPicture_) != arrived.end()) {
        const Picture picture = pictures_->state(shownPicture_).picture;
        // Already told of when it came just before its selection.
        if (picture.data() != details_.picture.data()) {
            details_.picture = picture;
            emit selectedPictureArrived(picture);
        }
    }
    reportStartupProgress();
    endStartupProgressIfSettled();
    emit picturesArrived();
}

Picture MenuSession::pictureOf(const TMyRec& record) const {
    if (!pictures_ || record.picture < 0) return Picture();
    return pictures_->state(record.picture).picture;
}

bool MenuSession::picturesSettled() const {
    return !pictures_ || pictures_->allSettled();
}

void MenuSession::reportStartupProgress() {
    if (progressEnded_) return;
    const qint64 settled = pictures_ ? pictures_->settledCount() : 0;
    const qint64 done = walkDone_ + kPictureWork * settled;
    const qint64 total = walkListed_ + kPictureWork * qint64(picturesNamed_);
    emit startupProgress(clampedToInt(done), clampedToInt(total));
}

void MenuSession::endStartupProgressIfSettled() {
    if (progressEnded_ || !picturesSettled()) return;
    progressEnded_ = true;
    emit startupProgressEnded();
}

bool MenuSession::prepareSearchIndex() {
    const Catalogue* catalogue = catalogue_.get();
    if (!catalogue || searchIndexOf_ == catalogue) return false;
    searchIndexOf_ = catalogue;
    searchIndex_.reset();
    indexBuild_.reset();
    const quint64 generation = ++indexGeneration_;
    if (SearchIndex::textSize(*catalogue) <= options_.searchIndexAtOnceChars) {
        searchIndex_ = std::make_unique<SearchIndex>(*catalogue);
        return true;
    }
    // Only the latest build is taken: one overtaken meanwhile has been cancelled.
    indexBuild_ = std::make_unique<SearchIndexBuild>(*catalogue, [this, generation] {
        QMetaObject::invokeMethod(this,
                                  guard("searchIndexBuilt",
                                        [this, generation] {
                                            if (indexBuild_ && generation == indexGeneration_)
                                                searchIndexBuilt(indexBuild_->wait());
                                        }),
                                  Qt::QueuedConnection);
    });
    return true;
}

std::vector<SearchHit> MenuSession::search(const QString& text) const {
    if (!searchIndex_) return {};
    return searchIndex_->search(text);
}

void MenuSession::waitForSearchIndex() {
    if (indexBuild_) searchIndexBuilt(indexBuild_->wait());
}

void MenuSession::searchIndexBuilt(std::unique_ptr<SearchIndex> index) {
    indexBuild_.reset();
    searchIndex_ = std::move(index);
    emit searchIndexReady();
}

}  // namespace dravix
