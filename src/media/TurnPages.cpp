/*
 * Swaps the two views of a turn, taking out only old pages that are not used again.
 */
#include "media/TurnPages.h"

void ZVTakeTurnPages(platform::View& holder, std::shared_ptr<platform::View>& current,
                     std::shared_ptr<platform::View>& updated, std::shared_ptr<platform::View> newCurrent,
                     std::shared_ptr<platform::View> newUpdated) {
    // These copies keep the old pages alive while the assignments below overwrite the references
    // to them.
    std::shared_ptr<platform::View> oldCurrent = current, oldUpdated = updated;
    current = std::move(newCurrent);
    updated = std::move(newUpdated);
    for (const auto& old : {oldCurrent, oldUpdated})
        if (old && old != current && old != updated) old->removeFromSuperview();
    if (current) holder.addSubview(current);
    if (updated) holder.addSubview(updated);
}
