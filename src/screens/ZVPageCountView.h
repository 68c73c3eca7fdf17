#pragma once
// The page counter of the paged screens: a small rounded label "<page> of <pages>", the page
// counted from 1. Used in place of the page dots when the app setting "pageCountInfo" has a
// "countType" other than 1.
//
// Main thread only.

#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <string>

class ZVPageCountView : public platform::View {
public:
    explicit ZVPageCountView(const platform::Rect& frame = {});
    std::string className() const override { return "ZVPageCountView"; }

    // Shows the page of `index` (from 0) out of `total`.
    void updatePageCount(int64_t index, int64_t total);
    // The same with the total shown last.
    void updatePageCount(int64_t index);

    const std::string& text() const { return mLabel->text(); }
    int64_t totalCount() const { return mTotal; }

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> mLabel;
    int64_t mTotal = 0;
};
