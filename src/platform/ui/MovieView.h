#pragma once
// A view showing what a movie player plays, over its bounds.

#include <memory>

#include "platform/MoviePlayer.h"
#include "platform/ui/View.h"

namespace platform {

class MovieView : public View {
public:
    explicit MovieView(const Rect& frame, std::shared_ptr<MoviePlayer> player = nullptr)
        : View(frame), player_(std::move(player)) {}
    std::string className() const override { return "MovieView"; }

    const std::shared_ptr<MoviePlayer>& player() const { return player_; }
    void setPlayer(std::shared_ptr<MoviePlayer> player) {
        player_ = std::move(player);
        changed("player");
    }

private:
    std::shared_ptr<MoviePlayer> player_;
};

}  // namespace platform
