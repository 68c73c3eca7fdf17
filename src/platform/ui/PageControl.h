#pragma once
// A row of dots, one per page, the current one opaque: a view of round subviews (so any drawing
// backend shows it as plain views). Main thread only.

#include "platform/ui/View.h"

namespace platform {

class PageControl : public View {
public:
    using View::View;
    std::string className() const override { return "PageControl"; }

    long numberOfPages() const { return pages_; }
    void setNumberOfPages(long pages);
    long currentPage() const { return current_; }
    // Clamped to the pages there are.
    void setCurrentPage(long page);
    void layoutSubviews() override;

private:
    void rebuild();
    long pages_ = 0;
    long current_ = 0;
};

}  // namespace platform
