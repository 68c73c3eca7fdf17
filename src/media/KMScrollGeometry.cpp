/*
 * Turns page sizes and finger movement into page edges, keeping no state between calls. While
 * fingers move, resistPageEdges damps the edges they ask for. On release, pageEdgesForAnimation
 * gives the change that finishes the gesture and easeOut its progress. After that, realPageIndex
 * names the page the edges select and edgesForNewCentre restates them for that page. These last
 * steps rely on the same page distance and the same kFlickDistance, so a change to one has to be
 * carried to the others.
 */
#include "media/KMScrollGeometry.h"

#include <algorithm>
#include <cmath>

namespace kmscroll {

platform::Size pageSize(platform::Size view, int orientation) {
    if (orientation == 3 || orientation == 4) return {view.height, view.width};
    return view;
}

bool isFlipped(int orientation) { return orientation == 2 || orientation == 4; }

// With W 320, left -240 and right 240 the page is 800 wide, which gives 2.5. A width of 0 yields
// 1, so callers never divide by it.
double zoomFactor(const EdgeInsets& e, double W) { return W > 0 ? (W - e.left + e.right) / W : 1; }

// Compares exactly: a plain drag must change left and right by the same amount, or it counts as a
// zoom. A pinched page is zoomed in this sense too.
bool isZoomed(const EdgeInsets& e) { return e.left != e.right || e.top != e.bottom; }

// Looks at the width alone; a page whose height alone has shrunk does not count.
bool isPinched(const EdgeInsets& e) { return e.right - e.left < 0; }

bool isPulled(const EdgeInsets& e) { return e.left > 0 || e.top > 0 || e.right < 0 || e.bottom < 0; }

EdgeInsets add(const EdgeInsets& a, const EdgeInsets& b) {
    return {a.top + b.top, a.left + b.left, a.bottom + b.bottom, a.right + b.right};
}

EdgeInsets scaled(const EdgeInsets& e, double f) { return {e.top * f, e.left * f, e.bottom * f, e.right * f}; }

EdgeInsets negated(const EdgeInsets& e) { return scaled(e, -1); }

// Fits the longer side of the picture to the matching side of the page, so the shorter one may
// stick out. In an upright 320 x 480 view, 400 x 200 becomes 320 x 160 at y 160, while 400 x 500
// becomes 384 x 480 at x -32. In orientations 3 and 4 the result stays in view coordinates, with
// the picture's width running along the view's height: 400 x 200 becomes 240 x 480. A negative
// size gives an empty frame.
platform::Rect frameOfPage(platform::Size natural, platform::Size view, int orientation) {
    const platform::Size page = pageSize(view, orientation);
    double w = natural.width, h = natural.height;
    if (w == 0 || h == 0) {
        w = page.width;
        h = page.height;
    }
    double width = 0, height = 0;
    if (w <= 0 || h <= 0) return {};
    if (orientation == 3 || orientation == 4) {
        if (w > h) {
            width = h / w * view.height;
            height = view.height;
        } else {
            width = view.width;
            height = w / h * view.width;
        }
    } else if (w > h) {
        width = view.width;
        height = h / w * view.width;
    } else {
        height = view.height;
        width = w / h * view.height;
    }
    return {(view.width - width) / 2, (view.height - height) / 2, width, height};
}

double overflowForFrame(const platform::Rect& frame, int orientation) {
    // Pages follow each other along the view's y axis when it lies sideways, so the overflow is
    // read there.
    const double origin = (orientation == 3 || orientation == 4) ? frame.origin.y : frame.origin.x;
    return origin < 0 ? -origin : 0;
}

// The remainder of a negative number is negative in C++, hence the second step: -1 becomes 2, and
// 3 becomes 0.
long wrapSlot(long slot) { return ((slot % 3) + 3) % 3; }

long slotOfPage(long i, long c, long count, long centreSlot) {
    if (count <= 0 || i < 0 || i >= count || std::labs(i - c) > 1) return -1;
    return wrapSlot(centreSlot + (i - c));
}

EdgeInsets edgesForNewCentre(const EdgeInsets& e, long n, long c, double overflowN, double overflowC, double W,
                             double spacing, bool flipped) {
    // The distance between the two pages' resting places, as the layout and the flick animation
    // use it. With W 320, spacing 40 and no overflow it is 360: a finished turn to the next page
    // has both edges at -360, which become 0 for the new centre.
    const double D = overflowN + overflowC * zoomFactor(e, W) + W + spacing;
    double left = 0, right = 0;
    if (!flipped) {
        const double offset = n < c ? D : -D;
        left = (e.left > 0 ? e.left : e.right) - offset;
        right = (e.right < 0 ? e.right : e.left) - offset;
    } else {
        const double offset = n < c ? -D : D;
        left = (e.right > 0 ? e.right : e.left) - offset;
        right = (e.left < 0 ? e.left : e.right) - offset;
    }
    return {0, left, 0, right};
}

double resist(double from, double to, double limit) {
    // At most 15 percent of the step gets through, and less the further out the target lies. From
    // 0 to 100 with limit 400 the factor is 0.1125, so the side moves to 11.25. At or beyond the
    // limit, or with a limit of 0, it stays at `from`.
    const double factor = limit != 0 ? std::clamp(0.15 * (1 - std::fabs(to) / limit), 0.0, 1.0) : 0.0;
    return from + (to - from) * factor;
}

namespace {

// Damps `side` (old value `oldSide`) against `limit`; the opposite side follows by the same
// difference: from where the fingers put it with two, from where it was with one. Always true.
bool dampSide(double& side, double& opposite, double oldSide, double oldOpposite, double limit, bool twoFingers) {
    // With one finger and limit 320, a pull of both sides from 0 to 40 gives 5.25 on this side and
    // 5.25 on the opposite one, so the page keeps its size.
    const double damped = resist(oldSide, side, limit);
    opposite = (twoFingers ? opposite : oldOpposite) + (damped - oldSide);
    side = damped;
    return true;
}

// Grows the span between `low` and `high` by `growth`, half on each side.
void spreadEvenly(double& low, double& high, double growth) {
    low -= growth / 2;
    high += growth / 2;
}

}  // namespace

EdgeInsets resistPageEdges(const ResistInput& in) {
    EdgeInsets r = in.candidate;
    const EdgeInsets& o = in.current;
    const double W = in.W, H = in.H;
    if (W <= 0 || H <= 0) return o;
    const double z = zoomFactor(o, W);
    const bool zoomedNow = isZoomed(o);

    // Shrunk below rest: every side resists.
    if (r.right - r.left < 0 || r.bottom - r.top < 0) {
        // The limits shrink with the page. At W 320 and z 1, a pinch asking for left 32 and right
        // -32 gets 4.32 and -4.32.
        return {resist(o.top, r.top, H * z), resist(o.left, r.left, W * z), resist(o.bottom, r.bottom, H * z),
                resist(o.right, r.right, W * z)};
    }
    // A gap above or below a zoomed page, or under two fingers.
    if (in.twoFingers || zoomedNow) {
        // One side at most is damped: a gap at the top wins over one at the bottom. The bool also
        // tells whether the other axis has to be adjusted.
        const bool changed = r.top > 0 ? dampSide(r.top, r.bottom, o.top, o.bottom, H, in.twoFingers)
                           : r.bottom < 0 && dampSide(r.bottom, r.top, o.bottom, o.top, H, in.twoFingers);
        // The width follows the new height in the page's proportions.
        if (changed) spreadEvenly(r.left, r.right, W / H * (H - r.top + r.bottom) - (W - r.left + r.right));
    }
    // Past the first or the last page.
    if (!zoomedNow) {
        const bool pastFirst = in.flipped ? r.left < 0 : r.left > 0;
        const bool pastLast = in.flipped ? r.right > 0 : r.right < 0;
        const bool changed = in.firstPage && pastFirst ? dampSide(r.left, r.right, o.left, o.right, W, in.twoFingers)
                           : in.lastPage && pastLast && dampSide(r.right, r.left, o.right, o.left, W, in.twoFingers);
        // The height follows the new width.
        if (changed) spreadEvenly(r.top, r.bottom, H / W * (W - r.left + r.right) - (H - r.top + r.bottom));
    }
    return r;
}

bool isFlicked(const EdgeInsets& e, bool firstPage, bool lastPage, bool flipped) {
    // A zoomed page must first be dragged until its own edge has moved more than 60 points into
    // the view; panning inside it does not turn the page. Exactly 60 is not enough.
    if (!flipped) return (e.left > kFlickDistance && !firstPage) || (e.right < -kFlickDistance && !lastPage);
    return (e.left > kFlickDistance && !lastPage) || (e.right < -kFlickDistance && !firstPage);
}

EdgeInsets pageEdgesForAnimation(const TargetInput& in) {
    const EdgeInsets& e = in.edges;
    // Tested before the flick, because a strongly pinched page can pass the flick distance on both
    // sides.
    if (isPinched(e)) return negated(e);
    if (isFlicked(e, in.firstPage, in.lastPage, in.flipped)) {
        const double a = in.overflowCentre * zoomFactor(e, in.W);
        const double step = in.W + in.spacing;
        double change = 0;
        if (e.left < 0) {
            const double u = std::fabs(in.startEdges.left) >= std::fabs(e.right) ? e.right : e.left;
            change = -(a + in.overflowNext + step + u);
        } else {
            const double u = std::fabs(e.left) >= std::fabs(e.right) ? e.right : e.left;
            change = a + in.overflowPrevious + step - u;
        }
        // Both sides get the same change, so the zoom survives the slide. With W 320, spacing 40,
        // no overflow and a drag to 100, the change is 260 and the edges end at 360, where the
        // previous page fills the view.
        return {0, change, 0, change};
    }
    // Shifts the page just far enough to close the gap and keeps its size: left 30 and right 200
    // end at 0 and 170.
    const double dx = e.left > 0 ? -e.left : e.right < 0 ? -e.right : 0;
    const double dy = e.top > 0 ? -e.top : e.bottom < 0 ? -e.bottom : 0;
    return {dy, dx, dy, dx};
}

long realPageIndex(const EdgeInsets& e, long c, long count, bool flipped) {
    // A shrunk page springs back in place, however far its sides have moved.
    if (isPinched(e)) return c;
    const bool first = c == 0, last = c >= count - 1;
    if (!flipped) {
        if (e.left > kFlickDistance && !first) return c - 1;
        if (e.right < -kFlickDistance && !last) return c + 1;
    } else {
        if (e.left > kFlickDistance && !last) return c + 1;
        if (e.right < -kFlickDistance && !first) return c - 1;
    }
    return c;
}

namespace {

// Moves a gap at the low side (positive) or at the high side (negative) over to the other side.
void closeGap(double& low, double& high) {
    if (low > 0) {
        high += low;
        low = 0;
    } else if (high < 0) {
        low -= high;
        high = 0;
    }
}

}  // namespace

EdgeInsets zoomPageEdgesTo(platform::Point p, double W, double H) {
    if (W <= 0 || H <= 0) return {};
    // Three quarters of the width on each side makes 2.5 widths. For a point in the middle of a
    // 320 x 480 page the edges are left -240, right 240, top -360 and bottom 360.
    const double k = 0.75 * W;
    const double dx = W / 2 - p.x, dy = H / 2 - p.y;
    EdgeInsets r{H / W * (dy - k), dx - k, H / W * (dy + k), dx + k};
    // No gap at a side: the zoom keeps the page's edge at the view's edge.
    closeGap(r.left, r.right);
    closeGap(r.top, r.bottom);
    return r;
}

double easeOut(double t, double duration) {
    if (t <= 0) return 0;
    if (duration <= 0) return 1;
    // A cubic that starts fast: halfway through the time it is at 0.875. The cap makes it exactly
    // 1 from the end onward, which the animation needs both to stop and to land on its target
    // edges.
    const double x = t / duration - 1;
    return std::min(1.0, x * x * x + 1);
}

EdgeInsets boxAt(platform::Point p) { return {p.y, p.x, p.y, p.x}; }

EdgeInsets boxIncluding(EdgeInsets box, platform::Point p) {
    // Every side is a real coordinate (0 is the view's edge, not "unset"): a finger on the edge
    // counts like any other.
    box.top = std::min(box.top, p.y);
    box.left = std::min(box.left, p.x);
    box.bottom = std::max(box.bottom, p.y);
    box.right = std::max(box.right, p.x);
    return box;
}

EdgeInsets squared(const EdgeInsets& box) {
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // Half the diagonal of the box. Fingers at (100, 200) and (160, 280) are 100 apart, so the
    // square runs from 80 to 180 and from 190 to 290. Turning the fingers at the same distance
    // therefore does not zoom.
    const double half = std::hypot(box.right - box.left, box.bottom - box.top) / 2;
    return {cy - half, cx - half, cy + half, cx + half};
}

}  // namespace kmscroll
