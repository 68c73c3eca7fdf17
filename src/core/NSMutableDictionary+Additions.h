#pragma once
// Flattening a dictionary of arrays (review lists by group) into one array.

#include "platform/Values.h"

// A new array with the elements of every value of `dictionary`, in the dictionary's order. Values
// that are not arrays contribute nothing; anything but a dictionary gives an empty array.
platform::Json toMutableArray(const platform::Json& dictionary);
