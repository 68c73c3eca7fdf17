#pragma once
// Painting of the native article's drawn views: a picture of a size in points, painted with cairo
// in points onto a transparent surface of size × scale pixels.
//
// Main thread only.

#include <functional>
#include <optional>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

// cairo's drawing context, used only by pointer here.
typedef struct _cairo cairo_t;

// The picture `paint` makes; nullopt for an empty size or when cairo cannot make the surface.
std::optional<platform::Image> ZLPaintImage(platform::Size size, double scale,
                                            const std::function<void(cairo_t*)>& paint);

// Makes `color` the context's source.
void ZLSetSourceColor(cairo_t* context, const platform::Color& color);
