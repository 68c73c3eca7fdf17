/*
 * Turns one page of a PDF into a view made of image tiles and finds the link under a tap.
 * ReaderContentPage::open() fills a ReaderPageDrawing once; showRect() on the tile layer then
 * works out which grid squares are needed and puts a DrawOperation for each missing one on the
 * shared queue. The operation draws on a queue thread and posts its image to the main thread,
 * where tileDrawn() shows it if the layer still waits for that very operation. The queue's threads
 * read the shared drawing, which is not changed once stored, and an atomic stop flag.
 */
#include "pdfreader/ReaderContentPage.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/ui/Application.h"

using platform::Rect;
using platform::Size;

// ---- links ---------------------------------------------------------------------------------------

std::shared_ptr<ReaderDocumentLink> ReaderDocumentLink::newWithRect(const Rect& rect, ReaderLinkTarget target) {
    return std::make_shared<ReaderDocumentLink>(rect, std::move(target));
}

ReaderDocumentLink::ReaderDocumentLink(const Rect& rect, ReaderLinkTarget target)
    : rect_(rect), target_(std::move(target)) {}

// ---- the tile queue ------------------------------------------------------------------------------

namespace {

std::unique_ptr<ReaderTileQueue>& tileQueueInstance() {
    static std::unique_ptr<ReaderTileQueue> queue;
    return queue;
}
std::mutex& tileQueueMutex() {
    static std::mutex mutex;
    return mutex;
}

// Tiles under way end before the rest of the process is put back.
const bool kTileQueueRegistered =
    platform::SharedInstances::registerReset("ReaderTileQueue", platform::ResetStage::Network, [] {
        std::unique_ptr<ReaderTileQueue> old;
        {
            // The lock covers just the move. Waiting happens outside it, so a thread in
            // sharedInstance() is not held up until the last tile ends; it gets a new queue
            // instead.
            std::lock_guard lock(tileQueueMutex());
            old = std::move(tileQueueInstance());
        }
        if (old) {
            old->queue().cancelAllOperations();
            old->queue().waitUntilAllOperationsAreFinished();
        }
    });

}  // namespace

ReaderTileQueue& ReaderTileQueue::sharedInstance() {
    std::lock_guard lock(tileQueueMutex());
    if (!tileQueueInstance()) tileQueueInstance() = std::make_unique<ReaderTileQueue>();
    return *tileQueueInstance();
}

ReaderTileQueue::ReaderTileQueue() {
    queue_.setMaxConcurrentOperationCount(2);
    // Below the main thread, so that scrolling and taps stay smooth while pages draw.
    queue_.setThreadNiceness(5);
}

// ---- drawing a page region -----------------------------------------------------------------------

namespace {

// How the shown page fits into the page view: the uniform scale and the offset of the page's
// corner (the view is the page's size cut to whole, even points).
struct Fit {
    double scale = 1;
    double x = 0;
    double y = 0;
};

// Takes the smaller of the two ratios, so the whole page fits, and centres what is left over. A
// 595.3 × 841.9 page in a 594 × 840 view gives min(0.9978, 0.9977), so the scale is about 0.9977,
// x about 0.02 and y 0. A page without a size gives scale 1, which keeps the divisions in
// pageRegion() defined.
Fit fitOf(const ReaderPageDrawing& drawing) {
    Fit fit;
    const Size page = drawing.pageSize, view = drawing.viewSize;
    if (page.width <= 0 || page.height <= 0) return fit;
    fit.scale = std::min(view.width / page.width, view.height / page.height);
    fit.x = (view.width - page.width * fit.scale) / 2;
    fit.y = (view.height - page.height * fit.scale) / 2;
    return fit;
}

}  // namespace

// The inverse of the mapping buildAnnotationLinksList() uses: links go from page to view, tiles
// from view to page. Both must use the same fit, or taps would miss the links as drawn.
Rect ReaderPageDrawing::pageRegion(const Rect& rect) const {
    const Fit fit = fitOf(*this);
    return {(rect.origin.x - fit.x) / fit.scale, (rect.origin.y - fit.y) / fit.scale, rect.size.width / fit.scale,
            rect.size.height / fit.scale};
}

std::optional<platform::Image> ReaderPageDrawing::draw(const Rect& rect, double scale, Size pixels,
                                                       const std::atomic<bool>* cancel) const {
    if (!document) return std::nullopt;
    // The pixels are given, so the region is fitted into them and the scale only measures the
    // image: in view points, without a copy to measure it again. The region is the one those whole
    // pixels cover at `scale`: fitting the tile's own rect, whose sides round to pixels apart,
    // left a white hairline along one side of an edge tile (a seam across the page).
    const Rect covered{rect.origin.x, rect.origin.y, pixels.width / scale, pixels.height / scale};
    platform::Error error;
    return document->renderPage(page, pageRegion(covered), scale, pixels, cancel, &error);
}

// ---- the tile layer ------------------------------------------------------------------------------

class ReaderContentTile::DrawOperation : public platform::Operation {
public:
    // The layer is held weakly, so a queued tile does not keep a closed page's view alive. The
    // drawing is held strongly, so the document handle stays open until the operation is gone.
    DrawOperation(std::weak_ptr<ReaderContentTile> layer, Key key, Rect rect,
                  std::shared_ptr<const ReaderPageDrawing> drawing)
        : layer_(std::move(layer)), key_(key), rect_(rect), drawing_(std::move(drawing)) {}

    // Two marks are needed: the atomic flag stops a drawing already under way on a queue thread,
    // and the base class's mark is what main() checks before it posts the image.
    void cancel() override {
        stop_ = true;
        platform::Operation::cancel();
    }

    void main() override {
        const double scale = std::get<0>(key_);
        // At least one pixel each way, however thin the edge tile. At scale 3 a full tile of 341
        // points becomes 1023 pixels, and an edge tile of 253 points becomes 759.
        const Size pixels{std::max(1.0, std::round(rect_.size.width * scale)),
                          std::max(1.0, std::round(rect_.size.height * scale))};
        std::optional<platform::Image> image;
        {
            PDFUrgentDrawing urgent;
            image = drawing_->draw(rect_, scale, pixels, &stop_);
        }
        // A cancelled tile reports nothing, but a failed one still posts its empty image, because
        // tileDrawn() has to take its key off the pending list.
        if (isCancelled()) return;
        // The weak handle tells tileDrawn() which operation the image came from. If the operation
        // or the layer has gone by the time the main thread gets there, the image is dropped.
        std::weak_ptr<platform::Operation> self = weak_from_this();
        platform::runOnMain([layer = layer_, key = key_, self, image = std::move(image)]() mutable {
            auto shown = layer.lock();
            auto operation = self.lock();
            if (shown && operation) shown->tileDrawn(key, operation.get(), std::move(image));
        });
    }

private:
    std::weak_ptr<ReaderContentTile> layer_;
    Key key_;
    Rect rect_;
    std::shared_ptr<const ReaderPageDrawing> drawing_;
    std::atomic<bool> stop_{false};
};

double ReaderContentTile::tileSize() {
    const auto& app = platform::Application::shared();
    const Size screen = app.screenPortraitSize();
    const double longer = std::max(screen.width, screen.height) * app.screenScale();
    return longer < 512 ? 512 : 1024;
}

ReaderContentTile::ReaderContentTile(const Rect& frame) : platform::View(frame) {
    setUserInteractionEnabled(false);
    setAutoresizesSubviews(false);
    setAutoresizingMask(platform::ViewAutoresizingNone);
    setBackgroundColor(std::nullopt);
}

ReaderContentTile::~ReaderContentTile() { cancelAll(); }

// The pointer is not owned, so the delegate has to clear it before it dies; ReaderContentPage does
// so in its destructor.
void ReaderContentTile::setDelegate(const ReaderContentTileDelegate* delegate) {
    delegate_ = delegate;
    if (!delegate_) cancelAll();
}

// Emptying the map also deals with images already on their way to the main thread: tileDrawn() no
// longer finds their key and ignores them.
void ReaderContentTile::cancelAll() {
    for (auto& [key, operation] : pending_) operation->cancel();
    pending_.clear();
}

// Works from the key's own scale and not from tilePoints_, so tiles of an earlier zoom keep their
// right place. At scale 2 a tile is 1024 / 2 = 512 points wide, so on a 594-point page column 1
// starts at 512 and is cut to 82 points.
Rect ReaderContentTile::rectFor(const Key& key) const {
    const auto [scale, column, row] = key;
    const double side = std::max(1.0, std::floor(tileSize() / scale));
    const Size size = bounds().size;
    const double x = column * side, y = row * side;
    return {x, y, std::min(side, size.width - x), std::min(side, size.height - y)};
}

void ReaderContentTile::showRect(const Rect& visible, double zoom) {
    std::shared_ptr<const ReaderPageDrawing> drawing = delegate_ ? delegate_->drawingForTiles() : nullptr;
    const Rect page{0, 0, bounds().width(), bounds().height()};
    // Written as !(zoom > 0) so that a NaN zoom is turned away along with zero and negative ones.
    if (!drawing || !(zoom > 0) || !visible.intersects(page)) return;
    const Rect area = visible.intersection(page);
    if (area.isEmpty()) return;

    // Pixels per point: the zoom on the screen's pixels, up to the deepest level of detail.
    const double scale = std::min(zoom * platform::Application::shared().screenScale(),
                                  std::ldexp(1.0, kLevelsOfDetailBias));
    // The scale is part of each key and is compared exactly: the same zoom gives the same value
    // and finds its drawn tiles again, while another zoom makes a separate set.
    scale_ = scale;
    // Whole points per tile, so that neighbouring tiles meet without a seam.
    tilePoints_ = std::max(1.0, std::floor(tileSize() / scale));

    std::set<Key> wanted;
    // The far edge is exclusive. With 512-point tiles, an area from 500 to 600 needs columns 0 and
    // 1, while one that ends exactly at 512 gives ceil(1) - 1 = 0 and does not ask for column 1.
    const int c0 = int(std::floor(area.minX() / tilePoints_)), c1 = int(std::ceil(area.maxX() / tilePoints_)) - 1;
    const int r0 = int(std::floor(area.minY() / tilePoints_)), r1 = int(std::ceil(area.maxY() / tilePoints_)) - 1;
    for (int row = r0; row <= r1; ++row) {
        for (int column = c0; column <= c1; ++column) wanted.insert({scale, column, row});
    }

    // Stale work is cancelled before new tiles are queued, so that a fast scroll does not leave
    // the queue drawing squares that have already gone by.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        it->second->cancel();
        it = pending_.erase(it);
    }
    // Drawn tiles of this scale stay while near the view; older ones while they still show.
    const Rect near = area.insetBy(-tilePoints_, -tilePoints_);
    for (auto it = shown_.begin(); it != shown_.end();) {
        const bool current = std::get<0>(it->first) == scale;
        if (rectFor(it->first).intersects(current ? near : area)) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        it = shown_.erase(it);
    }

    // Operations report back through a weak pointer to the layer, so a layer that no shared_ptr
    // owns could never receive its tiles and queues none.
    auto self = std::static_pointer_cast<ReaderContentTile>(weak_from_this().lock());
    if (!self) return;
    for (const Key& key : wanted) {
        if (shown_.count(key) || pending_.count(key)) continue;
        auto operation = std::make_shared<DrawOperation>(self, key, rectFor(key), drawing);
        // Listed as pending before it is queued, because tileDrawn() accepts an image just from
        // the operation listed under its key.
        pending_[key] = operation;
        ReaderTileQueue::sharedInstance().queue().addOperation(operation);
    }
    // Needed here as well as in tileDrawn(): when the wanted tiles were all drawn before, no new
    // image arrives to trigger the clean-up.
    dropOlderTilesWhenCovered();
}

// The key alone does not identify a result. After scrolling away and back, a cancelled operation
// and its replacement can carry the same key, so the pointers are compared too.
void ReaderContentTile::tileDrawn(const Key& key, const platform::Operation* operation,
                                  std::optional<platform::Image> image) {
    auto it = pending_.find(key);
    // A tile asked for again, or no longer wanted, is not shown.
    if (!delegate_ || it == pending_.end() || it->second.get() != operation) return;
    pending_.erase(it);
    // A failed tile counts as finished: it no longer holds back the removal of older tiles, and
    // the next showRect() that covers it asks for it again.
    if (!image) {
        ZVLog("[ReaderContentTile] a tile of page %d at %.2f pixels per point could not be drawn",
              delegate_->drawingForTiles() ? delegate_->drawingForTiles()->page : 0, std::get<0>(key));
    } else {
        auto view = std::make_shared<platform::ImageView>(rectFor(key));
        view->setUserInteractionEnabled(false);
        // The image has whole pixels while the rect is in points, so it is stretched by a fraction
        // of a pixel to fit: 83 points at scale 1.25 are 103.75 pixels, drawn as 104.
        view->setContentMode(platform::ContentMode::ScaleToFill);
        view->setImage(std::move(image));
        addSubview(view);
        shown_[key] = view;
    }
    dropOlderTilesWhenCovered();
}

// One pending tile of the current scale is enough to keep the older ones, since removing them
// earlier would uncover a gap where that tile belongs.
void ReaderContentTile::dropOlderTilesWhenCovered() {
    for (const auto& [key, operation] : pending_) {
        if (std::get<0>(key) == scale_) return;
    }
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (std::get<0>(it->first) == scale_) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        it = shown_.erase(it);
    }
}

// ---- the page view -------------------------------------------------------------------------------

ReaderContentPage::ReaderContentPage() : platform::View(Rect()) {}

std::shared_ptr<ReaderContentPage> ReaderContentPage::initWithURL(const platform::Url& fileURL, int page,
                                                                  const std::optional<std::string>& password) {
    std::shared_ptr<ReaderContentPage> view(new ReaderContentPage());
    // Has to come first: it sets the frame from which the tile layer takes its bounds, and the
    // document and drawing that the link list is built from.
    view->open(fileURL, page, password);
    view->setAutoresizesSubviews(false);
    view->setUserInteractionEnabled(false);
    view->setContentMode(platform::ContentMode::Redraw);
    view->setAutoresizingMask(platform::ViewAutoresizingNone);
    view->setBackgroundColor(std::nullopt);
    // Made for an empty page too, because tileLayer() dereferences it without a check.
    view->tiles_ = std::make_shared<ReaderContentTile>(view->bounds());
    view->tiles_->setDelegate(view.get());
    view->addSubview(view->tiles_);
    view->buildAnnotationLinksList();
    return view;
}

ReaderContentPage::~ReaderContentPage() {
    if (tiles_) tiles_->setDelegate(nullptr);
}

// Nothing is stored until each check has passed. An early return therefore leaves the page
// consistently empty: drawingForTiles() gives null, showRect() asks for no tiles and the link list
// stays empty.
void ReaderContentPage::open(const platform::Url& fileURL, int page, const std::optional<std::string>& password) {
    const auto path = fileURL.isValid() ? fileURL.fileSystemPath() : std::nullopt;
    if (!path) return;
    platform::Error error;
    PDFDocumentRef document = CGPDFDocumentCreateUsingUrl(*path, password, &error);
    if (!document) {
        ZVLog("[ReaderContentPage] %s does not open: %s", path->c_str(), error.localizedDescription().c_str());
        return;
    }
    const int count = document->pageCount();
    // Also guards the clamp below, which is undefined when its upper bound is less than its lower
    // one.
    if (count < 1) return;
    const int number = std::clamp(page, 1, count);
    const Size size = document->pageSize(number);
    if (!(size.width > 0) || !(size.height > 0)) return;
    // Whole points, made even: a 595.3 × 841.9 page is shown 594 × 840.
    auto evenWhole = [](double value) {
        // The cast cuts the fraction off, then an odd number loses one: 595.3 becomes 595, then
        // 594. A side under 2 points ends at 0 and is refused below.
        long whole = long(value);
        return double(whole % 2 != 0 ? whole - 1 : whole);
    };
    const double width = evenWhole(size.width), height = evenWhole(size.height);
    if (width <= 0 || height <= 0) return;
    document_ = std::move(document);
    page_ = number;
    // The page's true size is kept next to the rounded frame; fitOf() needs both to find the
    // scale.
    pageWidth_ = size.width;
    pageHeight_ = size.height;
    setFrame(Rect(0, 0, width, height));
    auto drawing = std::make_shared<ReaderPageDrawing>();
    drawing->document = document_;
    drawing->page = page_;
    drawing->pageSize = size;
    drawing->viewSize = {width, height};
    // Stored once it is complete and not changed afterwards, so queue threads can read it without
    // a lock.
    drawing_ = std::move(drawing);
}

std::shared_ptr<const ReaderPageDrawing> ReaderContentPage::drawingForTiles() const { return drawing_; }

ReaderLinkTarget ReaderContentPage::annotationLinkTarget(const PDFLink& link) {
    switch (link.kind) {
        case PDFLink::Kind::Page:
            if (link.page > 0) return link.page;
            return std::monostate{};
        // For example, a space becomes %20, while a %20 already in the link does not become %2520,
        // and a # still starts the fragment.
        case PDFLink::Kind::URL: {
            // Characters a URL cannot hold are escaped; escapes already there are kept.
            const std::string escaped =
                platform::addingPercentEncoding(link.url, platform::CharacterSet::urlAllowed().adding("%#"));
            platform::Url url(escaped);
            if (link.url.empty() || !url.isValid()) {
                ZVLog("%s Bad URI '%s'", "annotationLinkTarget", link.url.c_str());
                return std::monostate{};
            }
            return url;
        }
        case PDFLink::Kind::None:
            break;
    }
    return std::monostate{};
}

void ReaderContentPage::buildAnnotationLinksList() {
    links_.clear();
    if (!document_ || !drawing_) return;
    const Fit fit = fitOf(*drawing_);
    // The document lists the link drawn on top first, which answers a tap where links overlap.
    for (const PDFLink& link : document_->links(page_)) {
        // Position and size are cut to whole points separately. On a 595.3 × 841.9 page, a link at
        // x 100.7 with width 50.9 lands at 100 with width 50.
        const Rect area{std::trunc(fit.x + link.rect.origin.x * fit.scale),
                        std::trunc(fit.y + link.rect.origin.y * fit.scale), std::trunc(link.rect.size.width * fit.scale),
                        std::trunc(link.rect.size.height * fit.scale)};
        links_.push_back(ReaderDocumentLink::newWithRect(area, annotationLinkTarget(link)));
    }
}

// The first area that holds the point decides, even if its target is nothing: a dead link on top
// hides a working one beneath it.
ReaderLinkTarget ReaderContentPage::processSingleTap(const platform::GestureRecognizer& recognizer) const {
    if (recognizer.state() != platform::GestureRecognizerState::Ended || links_.empty()) return std::monostate{};
    const platform::Point point = recognizer.locationInView(this);
    for (const auto& link : links_) {
        if (link->rect().contains(point)) return link->target();
    }
    return std::monostate{};
}

// The marks are display only; taps are still answered from links_. Each call adds another set of
// marks.
void ReaderContentPage::highlightPageLinks() {
    for (const auto& link : links_) {
        auto mark = std::make_shared<platform::View>(link->rect());
        mark->setUserInteractionEnabled(false);
        mark->setBackgroundColor(platform::Color::rgba(0, 0, 1, 0.15));
        addSubview(mark);
    }
}

void ReaderContentPage::showRect(const Rect& visible, double zoom) {
    if (tiles_) tiles_->showRect(visible, zoom);
}

void ReaderContentPage::willMoveToSuperview(platform::View* newSuperview) {
    // The delegate is not set again when the page is added somewhere later, so a page taken out of
    // its superview is finished. Moving straight to another superview leaves it in place.
    if (!newSuperview && tiles_) tiles_->setDelegate(nullptr);
}
