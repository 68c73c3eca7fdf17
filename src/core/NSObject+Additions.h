#pragma once
// Key paths with array indexes ("items[2].title") into dictionaries and arrays.

#include <string>

#include "platform/Values.h"

// The value at `keyPath` below `object`: pieces separated by "."; a piece "name[i]" takes the value
// for name and then its element i. Null when a piece is missing, an index is not a number or is out
// of range, or a value is not of the kind the piece needs.
platform::Json valueForKeyPathWithIndexes(const platform::Json& object, const std::string& keyPath);
