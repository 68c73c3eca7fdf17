#pragma once
// When a page whose web process ended unasked is loaded again: after every such end, unless the
// ends come too fast. More than `kMostEnds` ends within `kWindowSeconds` is a crash loop: the page
// is then not loaded again on its own (it says so and offers a person to load it). Ends that lie
// further apart each count alone, however many a long session sees.
//
// Times are the monotonic clock's microseconds (g_get_monotonic_time), given by the caller.

#include <cstdint>
#include <deque>

namespace gui {

class CrashLoopBound {
public:
    static constexpr int kMostEnds = 3;
    static constexpr int kWindowSeconds = 60;

    // The page's process ended at `now`: whether the page is loaded again.
    bool mayReload(int64_t now) {
        const int64_t oldest = now - int64_t{kWindowSeconds} * 1000000;
        while (!ends_.empty() && ends_.front() <= oldest) ends_.pop_front();
        ends_.push_back(now);
        return static_cast<int>(ends_.size()) <= kMostEnds;
    }
    // Ends within the window, the last one included.
    int recentEnds() const { return static_cast<int>(ends_.size()); }
    // A page the program or a person loaded starts afresh.
    void forget() { ends_.clear(); }

private:
    std::deque<int64_t> ends_;
};

}  // namespace gui
