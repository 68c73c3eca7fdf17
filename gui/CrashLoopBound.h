#pragma once
// When a page whose web process ended unasked is loaded again: after every such end, unless the
// ends come too fast. More than `kMostEnds` ends within `kWindowSeconds` is a crash loop: the page
// is then not loaded again at once: a page with room for them says so and offers a person to load
// it; one too small for those words (a toolbar's strip) is loaded again after a pause that doubles
// with each end of the loop, up to `kLongestPauseSeconds`, so it comes back once the ends stop and
// never loads faster than that while they go on. Ends that lie further apart each count alone,
// however many a long session sees.
//
// Times are the monotonic clock's microseconds (g_get_monotonic_time), given by the caller.

#include <algorithm>
#include <cstdint>
#include <deque>

namespace gui {

class CrashLoopBound {
public:
    static constexpr int kMostEnds = 3;
    static constexpr int kWindowSeconds = 60;
    static constexpr int kLongestPauseSeconds = 30;

    // The page's process ended at `now`: whether the page is loaded again.
    bool mayReload(int64_t now) {
        const int64_t oldest = now - int64_t{kWindowSeconds} * 1000000;
        while (!ends_.empty() && ends_.front() <= oldest) ends_.pop_front();
        ends_.push_back(now);
        return static_cast<int>(ends_.size()) <= kMostEnds;
    }
    // In a crash loop (mayReload said no), how long a page that cannot say so waits before it is
    // loaded again: 1 s after the first end past the bound, doubling with each end after it.
    int pauseSeconds() const {
        const int past = recentEnds() - kMostEnds;
        if (past <= 0) return 0;
        return past > 5 ? kLongestPauseSeconds : std::min(kLongestPauseSeconds, 1 << (past - 1));
    }
    // Ends within the window, the last one included.
    int recentEnds() const { return static_cast<int>(ends_.size()); }
    // A page the program or a person loaded starts afresh.
    void forget() { ends_.clear(); }

private:
    std::deque<int64_t> ends_;
};

}  // namespace gui
