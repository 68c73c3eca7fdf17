/*
 * Keeps the state of a progress bar: a style, a fraction, and optional colors and images for the
 * filled part and the track. Only setProgress checks its value and reports a change; the other
 * setters just store what they get.
 */
#pragma once
// A bar that fills as work proceeds.

#include <optional>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform {

enum class ProgressViewStyle { Default = 0, Bar = 1 };

class ProgressView : public View {
public:
    explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default);
    // Leaves the style at its member default, while the style constructor picks a frame of 150 by
    // 2.
    explicit ProgressView(const Rect& frame) : View(frame) {}
    std::string className() const override { return "ProgressView"; }

    ProgressViewStyle style() const { return style_; }
    void setStyle(ProgressViewStyle s) { style_ = s; }
    // 0 to 1; values outside (and NaN) are pinned to the range.
    double progress() const { return progress_; }
    void setProgress(double progress, bool animated = false);
    const std::optional<Color>& progressTintColor() const { return progressTint_; }
    void setProgressTintColor(std::optional<Color> c) { progressTint_ = c; }
    const std::optional<Color>& trackTintColor() const { return trackTint_; }
    void setTrackTintColor(std::optional<Color> c) { trackTint_ = c; }
    const std::optional<Image>& progressImage() const { return progressImage_; }
    void setProgressImage(std::optional<Image> i) { progressImage_ = std::move(i); }
    const std::optional<Image>& trackImage() const { return trackImage_; }
    void setTrackImage(std::optional<Image> i) { trackImage_ = std::move(i); }

private:
    ProgressViewStyle style_ = ProgressViewStyle::Default;
    // Written only by setProgress, so it stays from 0 to 1 and a reader need not check it.
    double progress_ = 0;
    std::optional<Color> progressTint_;
    std::optional<Color> trackTint_;
    std::optional<Image> progressImage_;
    std::optional<Image> trackImage_;
};

}  // namespace platform
