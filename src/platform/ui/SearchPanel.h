#pragma once
// The search panel: the user types words, sees what the on-device search index holds for them
// (title and kind), and picks one; the pick goes to the application's delegate as a continued
// activity (continueUserActivity), as a result picked in the system's own search would, and the
// panel closes. The GUI installs a presenter that draws it as a dialog; headless there is none and
// tests type and pick through the calls below.
//
// Main thread only.

#include "platform/SearchableIndex.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class SearchPanel;

// Draws panels for a user (the GUI).
class SearchPanelPresenter {
public:
    virtual ~SearchPanelPresenter() = default;
    virtual void showPanel(SearchPanel& panel) = 0;
    // The matches changed (a new query).
    virtual void panelChanged(SearchPanel& /*panel*/) {}
    virtual void dismissPanel(SearchPanel& panel) = 0;
};

class SearchPanel : public std::enable_shared_from_this<SearchPanel> {
public:
    // Most matches a panel lists.
    static constexpr size_t kMaxMatches = 50;

    static std::shared_ptr<SearchPanel> create();

    // Shows the panel (once); the panel stays alive while it is shown.
    void present();
    bool isVisible() const { return visible_; }
    // Looks the words of `text` up in the shared index.
    void setQuery(const std::string& text);
    const std::string& query() const { return query_; }
    const std::vector<SearchMatch>& matches() const { return matches_; }
    // Hands the match at `index` to the application and closes; false for an index out of range.
    bool pick(size_t index);
    void close();

    // The panel shown, or nil.
    static std::shared_ptr<SearchPanel> visiblePanel();
    static void setPresenter(SearchPanelPresenter* presenter);
    // Forgets the shown panel without telling anyone (between tests).
    static void resetForTesting();

private:
    SearchPanel() = default;

    bool visible_ = false;
    std::string query_;
    std::vector<SearchMatch> matches_;
};

}  // namespace platform
