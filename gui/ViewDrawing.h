#pragma once
// What each kind of view draws on top of its background, in GTK.
//
// A view's own look (background colour, border, corner radius and, for a label, its text) is
// painted by one drawing function (`drawLook`). The other kinds get widgets of their own that
// sit between that background and the view's subviews (`ViewContent`): an image view shows a
// GtkPicture of its image, a button its background image and image (its title is its title
// label, a subview drawn as any label), an activity indicator the reader's step spinner
// (StepSpinner.h), a progress view a GtkProgressBar. Colours that GTK takes only from style
// sheets (the progress bar) are given through generated style classes (`colorStyleClass`).
//
// Main thread only.

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GObjectPtr.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace gui {

// The text a label draws, as read from the label.
struct TextLook {
    std::string text;
    platform::Font font;
    platform::Color color;
    platform::TextAlignment alignment = platform::TextAlignment::Left;
    int numberOfLines = 1;  // 0: as many as fit
    platform::LineBreakMode lineBreakMode = platform::LineBreakMode::TruncateTail;
    std::optional<platform::Color> shadowColor;
    platform::Size shadowOffset;
    bool operator==(const TextLook&) const = default;
};

// What a view's background draws.
struct Look {
    std::optional<platform::Color> background;
    double borderWidth = 0;
    platform::Color borderColor;
    double cornerRadius = 0;
    std::optional<TextLook> text;  // labels only
    bool operator==(const Look&) const = default;

    // Reads the look of `view` (the text of a label included).
    static Look of(const platform::View& view);
};

// Adds a rectangle path with corners of radius `r` (at most half the shorter side; a square
// rectangle for 0).
void roundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r);

// Paints `look` into a `width` × `height` area: background, text (vertically centred, as a
// label lays out its lines), then the border over both.
void drawLook(const Look& look, cairo_t* cr, int width, int height);

// Paints `look` as `drawLook` does, into GTK's snapshot: a plain background (a colour without
// rounded corners) is given to GTK as a colour, not painted with cairo. The window draws the
// reader's screens scaled to fit the desktop, where a view's edges fall between pixels; a cairo
// picture scaled there paints its edge pixels in part, and what lies behind the view shows
// through as a line along the edge. A colour fills whole pixels, its neighbour the rest.
void paintLook(const Look& look, GtkSnapshot* snapshot, int width, int height);

// The image decoded for GTK; empty when its bytes are no picture GTK can read (logged once per
// image by the caller's cache).
GObjectPtr<GdkTexture> textureForImage(const platform::Image& image);

// The style class giving `property` ("color", "track", "tint") the colour `color`; the rule is
// added to the display's style sheet on first use. Needs an open display.
std::string colorStyleClass(const std::string& property, const platform::Color& color);
// The style class giving a view's widget its layer's rounded corners (which also round what it
// clips) and its shadow, drawn outside the view as the platform draws it; "" when it has neither.
std::string layerStyleClass(const platform::View& view);
// The style class making a progress bar's track and fill `height` pixels high.
std::string heightStyleClass(int height);

// The widgets showing what a view kind draws over its background.
class ViewContent {
public:
    virtual ~ViewContent() = default;
    // nullptr for kinds that draw nothing but their look (plain views, labels, scroll views).
    static std::unique_ptr<ViewContent> create(platform::View& view);
    // Back to front; each is placed at the view's origin with the view's size.
    const std::vector<GtkWidget*>& widgets() const { return widgets_; }
    // Brings the widgets in line with `view`.
    virtual void update(platform::View& view, int width, int height) = 0;
    // Whether the widgets go over the view's subviews instead of under them.
    virtual bool overSubviews() const { return false; }

protected:
    GtkWidget* adopt(GtkWidget* widget);

private:
    std::vector<GObjectPtr<GtkWidget>> owned_;
    std::vector<GtkWidget*> widgets_;
};

// One edit that turns `before` into `now`: the bytes between their common start and common end,
// kept on whole UTF-8 characters (gui/TextFieldContent.cpp).
struct EditRange {
    size_t location = 0;
    size_t length = 0;
    std::string replacement;
};
EditRange editBetween(const std::string& before, const std::string& now);

// The content of a text field (gui/TextFieldContent.cpp): a GtkEntry, or a GtkPasswordEntry while
// the field takes secure text, kept in step with the field both ways.
std::unique_ptr<ViewContent> makeTextFieldContent();
// The content of a text view (gui/TextViewContent.cpp): a GtkTextView in a scrolled window.
std::unique_ptr<ViewContent> makeTextViewContent();
// The content of a toolbar or navigation bar (gui/BarDrawing.cpp): the bar's colour, its items
// and title where the bar lays them out.
std::unique_ptr<ViewContent> makeBarContent();

// The content of a segmented control (gui/SegmentedControlContent.cpp): its segments drawn with
// cairo, the selected one filled with the tint.
std::unique_ptr<ViewContent> makeSegmentedControlContent();

// The content of a shape view (gui/ShapeContent.cpp): its outline filled with cairo.
std::unique_ptr<ViewContent> makeShapeContent();

// The content of a drawn view (gui/DrawnContent.cpp): the picture it paints, over its bounds.
std::unique_ptr<ViewContent> makeDrawnContent();

// The content of a layer host view (gui/LayerContent.cpp): its layers in 3-D, over its subviews.
std::unique_ptr<ViewContent> makeLayerContent();
// The content of a movie view (gui/GtkMoviePlayer.cpp): its player's stream in a GtkVideo.
std::unique_ptr<ViewContent> makeMovieContent();

}  // namespace gui
