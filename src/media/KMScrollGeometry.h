#pragma once
// The arithmetic of the paging photo scroll view, as pure functions of its page edges.
//
// Page edges say how far each side of the shown centre page lies from its resting box: a positive
// left means the left side moved right, a positive right that the right side moved right; top and
// bottom likewise downward. At rest all four are 0; a drag moves left and right together; zooming
// in makes left negative and right positive.

#include "platform/ui/Geometry.h"

namespace kmscroll {

using platform::EdgeInsets;

// Moves a finger must pass (in points) for a drag to turn the page.
inline constexpr double kFlickDistance = 60;

// Page width W and height H: the view's, exchanged in orientations 3 and 4.
platform::Size pageSize(platform::Size view, int orientation);
bool isFlipped(int orientation);

double zoomFactor(const EdgeInsets& e, double W);
bool isZoomed(const EdgeInsets& e);
// Smaller than at rest.
bool isPinched(const EdgeInsets& e);
// A gap shows at some side.
bool isPulled(const EdgeInsets& e);

EdgeInsets add(const EdgeInsets& a, const EdgeInsets& b);
EdgeInsets scaled(const EdgeInsets& e, double factor);
EdgeInsets negated(const EdgeInsets& e);

// The fitted frame of a page of natural size `natural` (zero width or height: the page size).
platform::Rect frameOfPage(platform::Size natural, platform::Size view, int orientation);
// How far a fitted frame sticks out on each side.
double overflowForFrame(const platform::Rect& frame, int orientation);

// Slot 0...2 of page i with centre c, or -1 when there is no such page.
long slotOfPage(long i, long c, long count, long centreSlot);
long wrapSlot(long slot);

// The edges of the old centre re-expressed for the new centre n, so that the page keeps its place
// on screen. `overflowN`/`overflowC`: overflows of the new and old centre pages.
EdgeInsets edgesForNewCentre(const EdgeInsets& e, long n, long c, double overflowN, double overflowC, double W,
                             double spacing, bool flipped);

// Damps a side moving from `from` to `to` against `limit`.
double resist(double from, double to, double limit);

struct ResistInput {
    EdgeInsets candidate;
    EdgeInsets current;
    double W = 0, H = 0;
    bool twoFingers = false;
    bool firstPage = false, lastPage = false;
    bool flipped = false;
};
// The rubber band: the candidate edges as the page lets them be.
EdgeInsets resistPageEdges(const ResistInput& in);

// A drag far enough to turn to the page beside.
bool isFlicked(const EdgeInsets& e, bool firstPage, bool lastPage, bool flipped);

struct TargetInput {
    EdgeInsets edges;
    EdgeInsets startEdges;   // when the gesture began
    double W = 0;
    double spacing = 0;
    double overflowCentre = 0;
    double overflowNext = 0;      // of the page toward which left < 0 points
    double overflowPrevious = 0;  // of the other neighbour
    bool firstPage = false, lastPage = false;
    bool flipped = false;
};
// The change of the edges that ends a gesture: back to rest, on to a neighbour, or back inside.
EdgeInsets pageEdgesForAnimation(const TargetInput& in);

// The page a settled displacement selects.
long realPageIndex(const EdgeInsets& e, long c, long count, bool flipped);

// The change that zooms a page at rest to 2.5 times its width around (x, y).
EdgeInsets zoomPageEdgesTo(platform::Point p, double W, double H);

// The ease-out progress 0...1 of an animation `t` seconds into `duration`.
double easeOut(double t, double duration);

// Finger boxes: a point, a box grown by a point, and the square of two fingers (centred on the
// box, half side = half the distance between them).
EdgeInsets boxAt(platform::Point p);
EdgeInsets boxIncluding(EdgeInsets box, platform::Point p);
EdgeInsets squared(const EdgeInsets& box);

}  // namespace kmscroll
