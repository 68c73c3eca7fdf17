#include "platform/ui/NavigationBar.h"

namespace platform {

NavigationBar::NavigationBar() : BarView(Rect{0, 0, 320, 44}) { setTranslucent(true); }

void NavigationBar::setBackgroundImage(std::optional<Image> image) {
    backgroundImage_ = std::move(image);
    changed("backgroundImage");
}

void NavigationBar::setItems(std::vector<NavigationItem*> items) {
    items_ = std::move(items);
    changed("items");
}

}  // namespace platform
