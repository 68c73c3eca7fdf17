#include "pdfreader/ReaderThumbRequests.h"

bool ReaderRequestThumb(ReaderThumbView&, ReaderDocument&, int, platform::Size, bool) { return false; }
