#pragma once
// Styled texts and pixel reading for the native article tests.

#include <cstdint>
#include <string>

#include "platform/ui/Image.h"
#include "screens/richtext/ZLAttributedString.h"

namespace richtexttest {

// The body's usual style in a face the test machines have.
inline ZLTextStyle bodyStyle(double size = 17, platform::Color color = platform::Color::blackColor()) {
    ZLTextStyle style;
    style.font = "DejaVu Sans";
    style.fontSize = size;
    style.foregroundColor = color;
    return style;
}

// `count` numbered sentences in the body style, each starting "Sentence <n>".
inline ZLAttributedString sentences(int count, const ZLTextStyle& style = bodyStyle()) {
    ZLAttributedString text;
    for (int i = 0; i < count; ++i)
        text.append("Sentence " + std::to_string(i) + " of the article body runs on for a while. ", style);
    return text;
}

// Reads a drawn picture (premultiplied 0xAARRGGBB words).
struct Pixels {
    const platform::Image::Pixels& p;

    std::uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
        const std::uint8_t* b = &p.bytes[std::size_t(y) * std::size_t(p.stride) + std::size_t(x) * 4];
        return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
    }
    int alpha(int x, int y) const { return int(at(x, y) >> 24); }
    // Pixels of the area (in pixels) whose colour, un-premultiplied, is within `tolerance` of
    // 0xRRGGBB and at least half covered.
    int count(int x0, int y0, int w, int h, std::uint32_t rgb, int tolerance = 60) const {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                const std::uint32_t c = at(x, y);
                const int a = int(c >> 24);
                if (a < 128) continue;
                bool near = true;
                for (int shift = 0; shift <= 16 && near; shift += 8) {
                    const int channel = int((c >> shift) & 0xff) * 255 / a;
                    near = std::abs(channel - int((rgb >> shift) & 0xff)) <= tolerance;
                }
                n += near;
            }
        }
        return n;
    }
    // Pixels of the area with any coverage.
    int inked(int x0, int y0, int w, int h) const {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += alpha(x, y) > 0;
        return n;
    }
};

}  // namespace richtexttest
