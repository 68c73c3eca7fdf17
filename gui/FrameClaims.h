#pragma once
// Whose a navigation is, in a page of frames: what the scripts of the view's own world reported
// before the engine asks (see PageScripts.h). The engine says nothing of which frame navigates; only
// what the page announced is the page's, what a frame announced as aimed at the whole page or a new
// window is a frame's leaving the page, and whatever nobody announced is a frame's own.
//
// A claim whose navigation never comes (a script cancelled the click) does not stand for long, and
// few are kept. Main thread only.

#include <glib.h>

#include <deque>
#include <optional>
#include <string>

namespace gui {

// The engine writes URLs in its normal form ("http://host" becomes "http://host/").
bool sameEngineUrl(const std::string& engineUrl, const std::string& ourUrl);

class FrameClaims {
public:
    static constexpr size_t kMaxClaims = 32;
    static constexpr gint64 kClaimLifetime = 10 * G_USEC_PER_SEC;

    enum class Whose { Page, FrameLeavingThePage, NotThePages };
    // Where the person's last click landed.
    enum class Click { None, Page, Frame };

    // The page announced a navigation it leaves to the engine ("page").
    void pageClaims(const std::string& url);
    // A frame's link or form aimed at the whole page or a new window; `clicked`: by a person.
    void frameClaims(const std::string& url, bool clicked);
    void clicked(Click where) { lastClick_ = where; }
    Click lastClick() const { return lastClick_; }

    // Whose the navigation the engine asks about is: the page's when the page announced it (the
    // announcement is taken) or a click in the page opened the new window; a frame's leaving the
    // page when a frame said so (or a click in a frame opened the window); else not the page's.
    Whose whose(const std::string& uri, bool newWindow, bool userGesture);
    // Takes a frame's claim on `uri`: whether a person clicked it; nullopt without one.
    std::optional<bool> takeFrameClaim(const std::string& uri);

    // A move to an address without a document that nobody announced (`withClick`: with a person's
    // click): whose it is shows when the top frame starts loading it.
    void unclaimedAddress(const std::string& uri, bool withClick);
    // Takes the unclaimed address: whether it came with a click; nullopt when none was noted.
    std::optional<bool> takeUnclaimedAddress(const std::string& uri);

private:
    struct Claim {
        std::string url;
        bool clicked = false;
        gint64 at = 0;
    };
    void forgetOld();
    static void add(std::deque<Claim>& claims, Claim claim);
    // Takes the first claim on `uri`: whether it came with a click.
    static std::optional<bool> take(std::deque<Claim>& claims, const std::string& uri);

    std::deque<Claim> page_;
    std::deque<Claim> frames_;
    std::deque<Claim> unclaimed_;
    Click lastClick_ = Click::None;
};

}  // namespace gui
