#include "FrameClaims.h"

namespace gui {

bool sameEngineUrl(const std::string& engineUrl, const std::string& ourUrl) {
    return engineUrl == ourUrl || engineUrl == ourUrl + "/";
}

void FrameClaims::add(std::deque<Claim>& claims, Claim claim) {
    claims.push_back(std::move(claim));
    if (claims.size() > kMaxClaims) claims.pop_front();
}

void FrameClaims::forgetOld() {
    const gint64 oldest = g_get_monotonic_time() - kClaimLifetime;
    for (auto* claims : {&page_, &frames_, &unclaimed_})
        while (!claims->empty() && claims->front().at < oldest) claims->pop_front();
}

void FrameClaims::pageClaims(const std::string& url) {
    forgetOld();
    add(page_, {url, false, g_get_monotonic_time()});
}

void FrameClaims::frameClaims(const std::string& url, bool clicked) {
    forgetOld();
    add(frames_, {url, clicked, g_get_monotonic_time()});
}

FrameClaims::Whose FrameClaims::whose(const std::string& uri, bool newWindow, bool userGesture) {
    forgetOld();
    // A frame said it aims this at the whole page or a new window.
    for (const auto& claim : frames_)
        if (sameEngineUrl(uri, claim.url)) return Whose::FrameLeavingThePage;
    // The page announced it before the engine asked.
    for (auto it = page_.begin(); it != page_.end(); ++it) {
        if (!sameEngineUrl(uri, it->url)) continue;
        page_.erase(it);
        return Whose::Page;
    }
    // A new window only comes from a click (the engine opens none for scripts on their own): the
    // click's place says whose it is.
    if (newWindow && userGesture && lastClick_ == Click::Page) return Whose::Page;
    if (newWindow && userGesture && lastClick_ == Click::Frame) return Whose::FrameLeavingThePage;
    return Whose::NotThePages;
}

std::optional<bool> FrameClaims::take(std::deque<Claim>& claims, const std::string& uri) {
    for (auto it = claims.begin(); it != claims.end(); ++it) {
        if (!sameEngineUrl(uri, it->url)) continue;
        const bool clicked = it->clicked;
        claims.erase(it);
        return clicked;
    }
    return std::nullopt;
}

std::optional<bool> FrameClaims::takeFrameClaim(const std::string& uri) { return take(frames_, uri); }

void FrameClaims::unclaimedAddress(const std::string& uri, bool withClick) {
    forgetOld();
    add(unclaimed_, {uri, withClick, g_get_monotonic_time()});
}

std::optional<bool> FrameClaims::takeUnclaimedAddress(const std::string& uri) {
    forgetOld();
    return take(unclaimed_, uri);
}

}  // namespace gui
