/*
 * Turns a flat, partly loaded list of photos into grid rows. The column count, worked out from the
 * current screen, ties everything together: it sets the number of rows, the first photo of a row
 * and the thumbnail size. It is read afresh at each call, so the table has to be reloaded after
 * the screen turns, or rows made earlier would follow the old grouping.
 */
#include "media/KMThumbsDataSource.h"

#include "core/KMURLCache.h"
#include "core/ZVUtilities.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kDefaultPhotoImage = "bundle://Kelmora.bundle/images/photoDefault.png";

}  // namespace

// The divisors are a thumbnail plus its gap. A phone 320 wide gives 312 / 79 = 3.95, so 4 columns;
// a tablet 1024 wide lying gives 996 / 168 = 5.93, so 6.
long KMThumbsColumnCount(bool tablet, platform::InterfaceOrientation orientation, double width) {
    double columns = 0;
    if (!tablet) columns = (width - 8) / 79;
    else columns = platform::isLandscape(orientation) ? (width - 28) / 168 : (width - 28) / 189;
    // A screen too narrow for one thumbnail still shows one column.
    return std::max(1L, std::lround(columns));
}

std::string KMThumbsFormattedCount(long count) {
    std::string digits = std::to_string(count < 0 ? -count : count);
    // Works from the right, so positions still to come don't shift: 1234567 becomes 1234,567 and
    // then 1,234,567. Stopping at 0 keeps a comma off the front of 123456, and the sign is added
    // last so that it isn't counted as a digit.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return count < 0 ? "-" + digits : digits;
}

KMThumbsDataSource::KMThumbsDataSource(std::shared_ptr<KMPhotoSource> photoSource, KMThumbsTableViewCellDelegate* delegate)
    : photoSource_(std::move(photoSource)), delegate_(delegate) {}

bool KMThumbsDataSource::hasMoreToLoad() const {
    // maxPhotoIndex is the last loaded index, hence the + 1 to get a count.
    return photoSource_ && photoSource_->maxPhotoIndex() + 1 < photoSource_->numberOfPhotos();
}

long KMThumbsDataSource::columnCount() const {
    const platform::Application& app = platform::Application::shared();
    return KMThumbsColumnCount(ZVUtilities::isIpadApp(), app.statusBarOrientation(), app.screenBounds().size.width);
}

long KMThumbsDataSource::tableViewNumberOfRowsInSection(platform::TableView&, long) {
    if (!photoSource_ || photoSource_->maxPhotoIndex() < 0) return 0;
    const long loaded = photoSource_->maxPhotoIndex() + 1;
    const long columns = columnCount();
    // Rounds up so that a partly filled last row counts: 30 loaded photos in 4 columns give 33 / 4
    // = 8 rows, plus the "more" row if the source has further photos.
    return (loaded + columns - 1) / columns + (hasMoreToLoad() ? 1 : 0);
}

std::shared_ptr<KMObject> KMThumbsDataSource::tableViewObjectForRowAtIndexPath(platform::TableView& tableView,
                                                                               platform::IndexPath path) {
    if (!photoSource_) return nullptr;
    if (hasMoreToLoad() && path.row == tableViewNumberOfRowsInSection(tableView, 0) - 1) {
        const long loaded = photoSource_->maxPhotoIndex() + 1;
        const long total = photoSource_->numberOfPhotos();
        const std::string subtitle =
            total == -1 ? "Showing " + KMThumbsFormattedCount(loaded) + " Photos"
                        : "Showing " + KMThumbsFormattedCount(loaded) + " of " + KMThumbsFormattedCount(total) + " Photos";
        return std::make_shared<KMTableMoreButton>("Load More Photos...", subtitle);
    }
    // The row is represented by its first photo; the cell finds the others from that photo's
    // index. With 4 columns, row 2 starts at photo 8.
    return photoSource_->photoAtIndex(columnCount() * path.row);
}

KMTableCellClass KMThumbsDataSource::tableViewCellClassForObject(platform::TableView& tableView,
                                                                 const std::shared_ptr<KMObject>& object) {
    if (std::dynamic_pointer_cast<KMPhoto>(object))
        return {KMThumbsTableViewCell::kReuseIdentifier, [] { return std::make_shared<KMThumbsTableViewCell>(); }};
    return KMTableViewDataSource::tableViewCellClassForObject(tableView, object);
}

void KMThumbsDataSource::tableViewCellWillAppearAtIndexPath(platform::TableView&, KMTableViewCell& cell,
                                                            platform::IndexPath) {
    // The "more" row's cell passes through here as well and needs none of this.
    auto* row = dynamic_cast<KMThumbsTableViewCell*>(&cell);
    if (!row) return;
    row->setDelegate(delegate_);
    const long columns = columnCount();
    const platform::Application& app = platform::Application::shared();
    if (ZVUtilities::isIpadApp()) {
        // With the cell's gap of 14 these sizes make 168 and 189, the divisors used for the column
        // count.
        row->setThumbSize(platform::isLandscape(app.statusBarOrientation()) ? 154 : 175);
        row->setThumbOrigin(platform::Point{14, 0});
    } else {
        // Phones wider than the narrowest keep the row inside the screen: the thumbnails shrink
        // to fit the columns.
        const double fit = std::floor((app.screenBounds().size.width - 4) / static_cast<double>(columns)) - 4;
        // A width of 375 has 5 columns: floor(371 / 5) - 4 = 70, and 4 + 5 × 74 = 374 fits. A
        // width of 320 has 4 columns and keeps the full 75.
        row->setThumbSize(std::min(75.0, fit));
        row->setThumbOrigin(platform::Point{4, 0});
    }
    row->setColumnCount(columns);
}

std::optional<platform::Image> KMThumbsDataSource::imageForError(const platform::Error&) const {
    return KMURLCache::sharedCache().imageForURL(kDefaultPhotoImage);
}
