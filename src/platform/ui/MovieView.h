#pragma once
// A view showing what a movie player plays, over its bounds.

#include <memory>

#include "platform/MoviePlayer.h"
#include "platform/ui/View.h"

namespace platform {

class MovieView : public View {
public:
    explicit MovieView(const Rect& frame, std::shared_ptr<MoviePlayer> player = nullptr) : View(frame) {
        setPlayer(std::move(player));
    }
    ~MovieView() override {
        if (player_) player_->setStateObserver(nullptr);
    }
    std::string className() const override { return "MovieView"; }

    const std::shared_ptr<MoviePlayer>& player() const { return player_; }
    // Shows `player`; the view is drawn anew when the player starts or ends.
    void setPlayer(std::shared_ptr<MoviePlayer> player) {
        if (player_) player_->setStateObserver(nullptr);
        player_ = std::move(player);
        if (player_) player_->setStateObserver([this] { changed("player"); });
        changed("player");
    }

private:
    std::shared_ptr<MoviePlayer> player_;
};

}  // namespace platform
