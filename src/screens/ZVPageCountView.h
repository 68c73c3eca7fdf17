#pragma once
// The page counter of the paged screens: a small label "<page> of <pages>", the page counted
// from 1, shown in place of the page dots when the app setting "pageCountInfo" asks for a
// counter. The paged screen places it; the screens update it on every page change. It takes no
// touches and keeps its place when the screen resizes.
//
// Its look comes from "pageCountInfo": "width" sizes the label, and "customSettings" gives the
// text colour ("color", hexadecimal), the font ("font", "size") and texts put before and after the
// counter ("startStyle" and "endStyle", used only as a pair). Without "customSettings" the text is
// black at 70 % in Futura 16.
//
// Main thread only.

#include "platform/Values.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <string>

class ZVPageCountView : public platform::View {
public:
    explicit ZVPageCountView(const platform::Rect& frame = {});
    std::string className() const override { return "ZVPageCountView"; }

    std::shared_ptr<platform::Label> pageCountLabel;
    // Decimal texts of the page total and of the page shown (from 1).
    std::string totalCount;
    std::string selectedPage;
    // The setting's "customSettings", when it has one.
    platform::Json pageCountAttributeSetting = nullptr;

    // Shows the page of `index` (from 0) out of `total`.
    void updatePageCount(int64_t index, int64_t total);
    // The same with the total already shown; callers set it first with the call above.
    void updatePageCount(int64_t index);

    const std::string& text() const { return pageCountLabel->text(); }
};
