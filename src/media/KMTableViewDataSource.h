#pragma once
// The photo browser toolkit's table pieces: a data source that hands each row an object of its
// model and makes (or reuses) the cell kind the object asks for; cells that hold one object; and
// the "more" item, the last row of a model that has more to load, which asks the model for more
// when tapped.
//
// Main thread only.

#include "media/KMModel.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class KMTableViewCell : public platform::TableViewCell {
public:
    explicit KMTableViewCell(std::string reuseIdentifier) : platform::TableViewCell(std::move(reuseIdentifier)) {}
    std::string className() const override { return "KMTableViewCell"; }
    virtual std::shared_ptr<KMObject> object() const { return object_; }
    virtual void setObject(std::shared_ptr<KMObject> object) { object_ = std::move(object); }

private:
    std::shared_ptr<KMObject> object_;
};

// The row that loads more of the model.
class KMTableMoreButton : public KMObject {
public:
    KMTableMoreButton(std::string text, std::string subtitle) : text(std::move(text)), subtitle(std::move(subtitle)) {}
    std::string text;
    std::string subtitle;
    bool isLoading = false;
};

class KMTableMoreButtonCell : public KMTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KMTableMoreButtonCell";
    KMTableMoreButtonCell();
    std::string className() const override { return "KMTableMoreButtonCell"; }
    void setObject(std::shared_ptr<KMObject> object) override;
    void layoutSubviews() override;
    const platform::Label& textLabel() const { return *textLabel_; }
    const platform::Label& subtitleLabel() const { return *subtitleLabel_; }
    // A tap on the row (once while the model loads more).
    void tap();
    void touchesEnded(const std::vector<platform::Touch>& touches, const platform::Event& event) override;
    // What a tap does (set by the data source).
    std::function<void()> onTap;

private:
    std::shared_ptr<platform::Label> textLabel_;
    std::shared_ptr<platform::Label> subtitleLabel_;
};

// The cell kind an object is shown in: its reuse identifier and how to make a new one.
struct KMTableCellClass {
    std::string reuseIdentifier;
    std::function<std::shared_ptr<KMTableViewCell>()> make;
};

class KMTableViewDataSource : public platform::TableViewDataSource {
public:
    // The model the rows come from (not owned by the table).
    virtual KMModel* model() const = 0;
    // The object of a row (nil: an empty cell).
    virtual std::shared_ptr<KMObject> tableViewObjectForRowAtIndexPath(platform::TableView& tableView,
                                                                       platform::IndexPath path) = 0;
    // The cell kind of an object; the base knows the "more" item and plain cells.
    virtual KMTableCellClass tableViewCellClassForObject(platform::TableView& tableView,
                                                         const std::shared_ptr<KMObject>& object);
    // Told just before a cell shows its object.
    virtual void tableViewCellWillAppearAtIndexPath(platform::TableView& /*tableView*/, KMTableViewCell& /*cell*/,
                                                    platform::IndexPath /*path*/) {}

    // Texts of the screen's overlays.
    virtual std::string titleForLoading(bool /*reloading*/) const { return "Loading..."; }
    virtual std::string titleForEmpty() const { return ""; }
    virtual std::string subtitleForEmpty() const { return ""; }
    virtual std::optional<platform::Image> imageForEmpty() const { return std::nullopt; }
    virtual std::string titleForError(const platform::Error& /*error*/) const { return "Error"; }
    virtual std::string subtitleForError(const platform::Error& /*error*/) const { return ""; }
    virtual std::optional<platform::Image> imageForError(const platform::Error& /*error*/) const { return std::nullopt; }

    // Makes or reuses the cell of the row's object, gives it the object, then tells
    // tableViewCellWillAppearAtIndexPath.
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView& tableView,
                                                                            platform::IndexPath path) override;
};
