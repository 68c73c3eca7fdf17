/*
 * Serves table rows: a request fetches the row's object, picks a cell kind by the object's type,
 * reuses or makes such a cell and fills it. The "more" row's cell also gets a closure that asks
 * the model for further items, so a touch runs through tap() to the model's load. Subclasses
 * supply the model and the objects, and can add cell kinds.
 */
#include "media/KMTableViewDataSource.h"

KMTableMoreButtonCell::KMTableMoreButtonCell()
    : KMTableViewCell(kReuseIdentifier),
      textLabel_(std::make_shared<platform::Label>()),
      subtitleLabel_(std::make_shared<platform::Label>()) {
    textLabel_->setFont(platform::Font::boldSystemFont(17));
    textLabel_->setTextAlignment(platform::TextAlignment::Center);
    subtitleLabel_->setFont(platform::Font::systemFont(14));
    subtitleLabel_->setTextColor(platform::Color::grayColor());
    subtitleLabel_->setTextAlignment(platform::TextAlignment::Center);
    contentView().addSubview(textLabel_);
    contentView().addSubview(subtitleLabel_);
}

void KMTableMoreButtonCell::setObject(std::shared_ptr<KMObject> object) {
    KMTableViewCell::setObject(object);
    const auto* more = dynamic_cast<const KMTableMoreButton*>(object.get());
    // Both texts are set even when the object is null or of another type, so a reused cell keeps
    // no earlier words.
    textLabel_->setText(more ? more->text : "");
    subtitleLabel_->setText(more ? more->subtitle : "");
    setNeedsLayout();
}

void KMTableMoreButtonCell::layoutSubviews() {
    KMTableViewCell::layoutSubviews();
    const platform::Rect bounds = contentView().bounds();
    const double half = bounds.size.height / 2;
    textLabel_->setFrame(platform::Rect{{0, 0}, {bounds.size.width, half}});
    subtitleLabel_->setFrame(platform::Rect{{0, half}, {bounds.size.width, half}});
}

void KMTableMoreButtonCell::tap() {
    auto* more = dynamic_cast<KMTableMoreButton*>(object().get());
    // The loading flag lives in the row's object, not in the cell: further taps do nothing while
    // that object's flag is set. With no onTap the flag stays unset.
    if (!more || more->isLoading || !onTap) return;
    more->isLoading = true;
    onTap();
}

void KMTableMoreButtonCell::touchesEnded(const std::vector<platform::Touch>&, const platform::Event&) { tap(); }

KMTableCellClass KMTableViewDataSource::tableViewCellClassForObject(platform::TableView&,
                                                                   const std::shared_ptr<KMObject>& object) {
    if (dynamic_cast<const KMTableMoreButton*>(object.get())) {
        return {KMTableMoreButtonCell::kReuseIdentifier, [] { return std::make_shared<KMTableMoreButtonCell>(); }};
    }
    // A null object ends up here too, because casting a null pointer gives null.
    return {"KMTableViewCell", [] { return std::make_shared<KMTableViewCell>("KMTableViewCell"); }};
}

std::shared_ptr<platform::TableViewCell> KMTableViewDataSource::tableViewCellForRowAtIndexPath(platform::TableView& tableView,
                                                                                                platform::IndexPath path) {
    std::shared_ptr<KMObject> object = tableViewObjectForRowAtIndexPath(tableView, path);
    const KMTableCellClass kind = tableViewCellClassForObject(tableView, object);
    auto cell = std::dynamic_pointer_cast<KMTableViewCell>(tableView.dequeueReusableCellWithIdentifier(kind.reuseIdentifier));
    if (!cell) cell = kind.make();
    if (auto* more = dynamic_cast<KMTableMoreButtonCell*>(cell.get())) {
        // Bound again at each request, so a reused cell loads from the model in use now.
        KMModel* source = model();
        more->onTap = [source] {
            if (source) source->load(KMURLRequestCachePolicyDefault, true);
        };
    }
    cell->setObject(std::move(object));
    // Comes after setObject, so an override can count on the cell already holding its object.
    tableViewCellWillAppearAtIndexPath(tableView, *cell, path);
    return cell;
}
