#pragma once
// One page of a PDF file as a view, in points of the shown page: its own document handle, its
// links, and its tiles.
//
// The page is drawn in tiles (`ReaderContentTile`): square pieces of the page drawn into pixels on
// the tile queue at the zoom the page is shown at × the screen's scale, each one shown as an image
// once drawn. Tiles of an earlier zoom stay under the new ones until the new ones cover the view,
// so a page never goes blank while it is drawn again.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "pdfreader/PDFDocument.h"
#include "platform/OperationQueue.h"
#include "platform/Url.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

// Where a tap on a page leads: nowhere, a web or mail address, or a page (counted from 1).
using ReaderLinkTarget = std::variant<std::monostate, platform::Url, int>;

// A link area of a page: its rectangle in the page view's coordinates (whole points) and where
// it leads.
class ReaderDocumentLink {
public:
    static std::shared_ptr<ReaderDocumentLink> newWithRect(const platform::Rect& rect, ReaderLinkTarget target);
    ReaderDocumentLink(const platform::Rect& rect, ReaderLinkTarget target);

    const platform::Rect& rect() const { return rect_; }
    const ReaderLinkTarget& target() const { return target_; }

private:
    platform::Rect rect_;
    ReaderLinkTarget target_;
};

// The queue the page tiles are drawn on, two at a time. Its work ends before the
// process's shared instances are reset.
class ReaderTileQueue {
public:
    static ReaderTileQueue& sharedInstance();
    ReaderTileQueue();
    platform::OperationQueue& queue() { return queue_; }

private:
    platform::OperationQueue queue_{"ReaderTileQueue"};
};

// What a tile needs to draw itself away from the main thread: the page's document handle, the
// page and how the view's points map onto the page.
struct ReaderPageDrawing {
    PDFDocumentRef document;
    int page = 0;
    platform::Size pageSize;  // the shown page, in PDF points
    platform::Size viewSize;  // the page view, whole and even points

    // The part of the page under `rect` (view points).
    platform::Rect pageRegion(const platform::Rect& rect) const;
    // Draws `rect` of the view into `pixels` on opaque white; nothing when cancelled or failed.
    std::optional<platform::Image> draw(const platform::Rect& rect, double scale, platform::Size pixels,
                                        const std::atomic<bool>* cancel) const;
};

class ReaderContentTile;

// The drawing source of a tile layer.
class ReaderContentTileDelegate {
public:
    virtual ~ReaderContentTileDelegate() = default;
    // How the layer's tiles are drawn; null when nothing can be drawn.
    virtual std::shared_ptr<const ReaderPageDrawing> drawingForTiles() const = 0;
};

// The tiled layer of a page view: it covers the page and holds the drawn tiles as image views.
class ReaderContentTile : public platform::View {
public:
    static constexpr int kLevelsOfDetail = 16;
    static constexpr int kLevelsOfDetailBias = 15;
    // New tiles show at once (no visible fade).
    static double fadeDuration() { return 0.001; }
    // Tile side in pixels: 1024, or 512 when the screen's longer side has fewer than 512 pixels.
    static double tileSize();

    explicit ReaderContentTile(const platform::Rect& frame);
    ~ReaderContentTile() override;
    std::string className() const override { return "ReaderContentTile"; }

    // Without a delegate nothing is drawn and the work under way is cancelled.
    void setDelegate(const ReaderContentTileDelegate* delegate);
    const ReaderContentTileDelegate* delegate() const { return delegate_; }

    // Asks for the tiles that cover `visible` (own coordinates) at `zoom` × the screen's scale.
    // Tiles already drawn at that scale stay; tiles no longer wanted stop being drawn.
    void showRect(const platform::Rect& visible, double zoom);

    // Pixels per point of the tiles wanted now (0 before the first ask).
    double tileScale() const { return scale_; }
    // Side of the wanted tiles in points.
    double tilePoints() const { return tilePoints_; }
    // Tiles asked for and not drawn yet.
    size_t pendingCount() const { return pending_.size(); }

    // Tile key: pixels per point, column, row.
    using Key = std::tuple<double, int, int>;

private:
    class DrawOperation;
    platform::Rect rectFor(const Key& key) const;
    void tileDrawn(const Key& key, const platform::Operation* operation, std::optional<platform::Image> image);
    // Takes away the tiles of other scales once the wanted ones are all in.
    void dropOlderTilesWhenCovered();
    void cancelAll();

    const ReaderContentTileDelegate* delegate_ = nullptr;
    double scale_ = 0;
    double tilePoints_ = 0;
    std::map<Key, std::shared_ptr<platform::Operation>> pending_;
    std::map<Key, std::shared_ptr<platform::ImageView>> shown_;
};

class ReaderContentPage : public platform::View, public ReaderContentTileDelegate {
public:
    // Opens its own handle of the file and the page (0 or below: the first, past the end: the
    // last). A file that does not open, or no URL, gives an empty page (zero frame, no links).
    static std::shared_ptr<ReaderContentPage> initWithURL(const platform::Url& fileURL, int page,
                                                          const std::optional<std::string>& password);
    ~ReaderContentPage() override;
    std::string className() const override { return "ReaderContentPage"; }

    // The target of the link under an ended tap, or nothing.
    ReaderLinkTarget processSingleTap(const platform::GestureRecognizer& recognizer) const;
    // Covers every link with a faint blue view (a look at where the links lie).
    void highlightPageLinks();

    // Asks the tile layer for `visible` (own coordinates) at `zoom`.
    void showRect(const platform::Rect& visible, double zoom);

    const std::vector<std::shared_ptr<ReaderDocumentLink>>& links() const { return links_; }
    int pageNumber() const { return page_; }
    double pageWidth() const { return pageWidth_; }
    double pageHeight() const { return pageHeight_; }
    ReaderContentTile& tileLayer() const { return *tiles_; }
    std::shared_ptr<const ReaderPageDrawing> drawingForTiles() const override;

    // A link's target as the reader acts on it (a web link is escaped first; one that still is no
    // address leads nowhere, with a log line).
    static ReaderLinkTarget annotationLinkTarget(const PDFLink& link);

protected:
    // A page leaving its superview draws no more tiles.
    void willMoveToSuperview(platform::View* newSuperview) override;

private:
    ReaderContentPage();
    void open(const platform::Url& fileURL, int page, const std::optional<std::string>& password);
    void buildAnnotationLinksList();

    std::vector<std::shared_ptr<ReaderDocumentLink>> links_;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    int page_ = 0;
    PDFDocumentRef document_;
    std::shared_ptr<ReaderPageDrawing> drawing_;
    std::shared_ptr<ReaderContentTile> tiles_;
};
