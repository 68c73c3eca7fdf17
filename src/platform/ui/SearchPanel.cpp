/*
 * Runs a search as the user types and hands the picked result to the application's delegate as a
 * user activity. The shown panel is held in one static pointer, which present fills and close
 * empties, while the panel's own visible_ makes repeated calls harmless. The presenter is
 * optional, and every call to it is guarded.
 */
#include "platform/ui/SearchPanel.h"

#include "platform/Log.h"
#include "platform/SharedInstances.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

SearchPanelPresenter* gPresenter = nullptr;
std::shared_ptr<SearchPanel>& shownPanel() {
    static std::shared_ptr<SearchPanel> panel;
    return panel;
}

// Initialising this constant is what registers the reset; its value is not read.
[[maybe_unused]] const bool kSearchPanelResetRegistered =
    SharedInstances::registerReset("SearchPanel", ResetStage::Platform, &SearchPanel::resetForTesting);

}  // namespace

std::shared_ptr<SearchPanel> SearchPanel::create() { return std::shared_ptr<SearchPanel>(new SearchPanel()); }

void SearchPanel::present() {
    if (visible_) return;
    // One panel at a time: a second search replaces the first.
    if (auto other = shownPanel(); other && other.get() != this) other->close();
    visible_ = true;
    shownPanel() = shared_from_this();
    if (gPresenter) gPresenter->showPanel(*this);
}

void SearchPanel::setQuery(const std::string& text) {
    query_ = text;
    SearchableIndex* index = SearchableIndex::defaultSearchableIndex();
    matches_ = index ? index->search(text, kMaxMatches) : std::vector<SearchMatch>();
    if (visible_ && gPresenter) gPresenter->panelChanged(*this);
}

bool SearchPanel::pick(size_t index) {
    if (index >= matches_.size()) return false;
    // Copied before closing, since the presenter or the delegate may set a new query, which
    // replaces matches_.
    const SearchMatch match = matches_[index];
    // Closing drops the static reference, which may be the last one to this panel.
    auto keepAlive = shared_from_this();
    close();
    Application& app = Application::shared();
    ApplicationDelegate* delegate = app.delegate();
    if (!delegate || !delegate->continueUserActivity(app, SearchableIndex::userActivityForIdentifier(match.uniqueIdentifier)))
        ZVLog("[SEARCH_INDEX] the picked result was not taken");
    return true;
}

void SearchPanel::close() {
    if (!visible_) return;
    visible_ = false;
    auto keepAlive = shared_from_this();
    if (shownPanel().get() == this) shownPanel().reset();
    if (gPresenter) gPresenter->dismissPanel(*this);
}

std::shared_ptr<SearchPanel> SearchPanel::visiblePanel() { return shownPanel(); }

void SearchPanel::setPresenter(SearchPanelPresenter* presenter) { gPresenter = presenter; }

void SearchPanel::resetForTesting() { shownPanel().reset(); }

}  // namespace platform
