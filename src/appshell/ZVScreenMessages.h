#pragma once
// An optional message the shell sends to screens that the template screen base does not carry:
// a screen answers it by deriving from its class; the shell asks with dynamic_cast and leaves a
// screen that does not answer alone.

// A screen that may be playing a movie (`removeMoviePlayer`): stopped before another is pushed.
class ZVMoviePlayerOwner {
public:
    virtual ~ZVMoviePlayerOwner() = default;
    virtual void removeMoviePlayer() = 0;
};

// A screen that can tell whether the data it shows is still whole after a content refresh
// (`isJsonDataConsistentAfterJsonRefresh`).
class ZVRefreshConsistencyCheck {
public:
    virtual ~ZVRefreshConsistencyCheck() = default;
    virtual bool isJsonDataConsistentAfterJsonRefresh() = 0;
};
