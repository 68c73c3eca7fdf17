#pragma once
// Picture decoding and scaling (gdk-pixbuf), opened at the first call: a run that decodes no
// picture (a headless launch) does not load it nor the image libraries it brings. Include this
// in place of <gdk-pixbuf/gdk-pixbuf.h>, after the other headers; the code calls the functions
// as usual (GDK_PIXBUF() and GDK_TYPE_PIXBUF too). A function used for the first time is added
// to the list below.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/LazyLibrary.h"

#define gdk_pixbuf_composite(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_composite)(__VA_ARGS__)
#define gdk_pixbuf_fill(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_fill)(__VA_ARGS__)
#define gdk_pixbuf_flip(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_flip)(__VA_ARGS__)
#define gdk_pixbuf_get_bits_per_sample(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_get_bits_per_sample)(__VA_ARGS__)
#define gdk_pixbuf_get_colorspace(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_get_colorspace)(__VA_ARGS__)
#define gdk_pixbuf_get_file_info(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_get_file_info)(__VA_ARGS__)
#define gdk_pixbuf_get_has_alpha(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_get_has_alpha)(__VA_ARGS__)
#define gdk_pixbuf_get_height(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_get_height)(__VA_ARGS__)
#define gdk_pixbuf_get_n_channels(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_get_n_channels)(__VA_ARGS__)
#define gdk_pixbuf_get_pixels(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_get_pixels)(__VA_ARGS__)
#define gdk_pixbuf_get_rowstride(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_get_rowstride)(__VA_ARGS__)
#define gdk_pixbuf_get_type(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_get_type)(__VA_ARGS__)
#define gdk_pixbuf_get_width(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_get_width)(__VA_ARGS__)
#define gdk_pixbuf_loader_close(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_loader_close)(__VA_ARGS__)
#define gdk_pixbuf_loader_get_pixbuf(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_loader_get_pixbuf)(__VA_ARGS__)
#define gdk_pixbuf_loader_new(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_loader_new)(__VA_ARGS__)
#define gdk_pixbuf_loader_set_size(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_loader_set_size)(__VA_ARGS__)
#define gdk_pixbuf_loader_write(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_loader_write)(__VA_ARGS__)
#define gdk_pixbuf_new(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_new)(__VA_ARGS__)
#define gdk_pixbuf_new_from_file(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_new_from_file)(__VA_ARGS__)
#define gdk_pixbuf_read_pixels(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_read_pixels)(__VA_ARGS__)
#define gdk_pixbuf_rotate_simple(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_rotate_simple)(__VA_ARGS__)
#define gdk_pixbuf_save_to_buffer(...) ZV_REQUIRED_CALL(Pixbuf, gdk_pixbuf_save_to_buffer)(__VA_ARGS__)
