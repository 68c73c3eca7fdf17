#pragma once
// The favourites and tag commands of template pages ("addFav", "isFav", "fav/…", "fav", "delFav"),
// asked of every bridge request at their row of the route table.

void installFavoritesBridgeHandlers();
