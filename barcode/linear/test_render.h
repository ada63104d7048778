#pragma once

// Test helper: turns a module string into pixel runs and a greyscale image.

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

namespace test_render {

// Width in units of elements 1..4 for a wide-to-narrow ratio (the painters'
// element-width table with one unit per narrow module).
inline std::vector<double> element_units(double ratio) { return {1.0, ratio, ratio * 1.5, ratio * 2.0}; }

struct Element {
    bool bar;
    bool short_bar;
    int units;  // in narrow modules, rounded
};

// Elements of a module string; the 1/13 corrections are left out.
inline std::vector<Element> elements(const std::string& modules, double ratio) {
    std::vector<Element> out;
    auto units = element_units(ratio);
    for (char c : modules) {
        if (c >= '0' && c <= '3') out.push_back({false, false, static_cast<int>(units[c - '0'] + 0.5)});
        else if (c >= '5' && c <= '8') out.push_back({true, false, static_cast<int>(units[c - '5'] + 0.5)});
        else if (c >= 'A' && c <= 'D') out.push_back({true, true, static_cast<int>(units[c - 'A'] + 0.5)});
    }
    return out;
}

// Run-length widths of a module string, merging neighbouring elements of the
// same colour (tall and short bars are both dark).
inline std::vector<int> runs(const std::string& modules, double ratio) {
    std::vector<int> out;
    bool last_bar = false;
    for (const Element& e : elements(modules, ratio)) {
        if (!out.empty() && e.bar == last_bar) out.back() += e.units;
        else out.push_back(e.units);
        last_bar = e.bar;
    }
    return out;
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // 0 dark, 255 light
};

// Draws the elements with `scale` pixels per unit and a quiet zone of `quiet`
// units on each side. Several module strings can follow each other with a gap.
inline Image render(const std::vector<std::string>& parts, double ratio, int scale = 2, int quiet = 20,
                    int gap = 9, int height = 60) {
    std::vector<Element> all;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) all.push_back({false, false, gap});
        auto e = elements(parts[i], ratio);
        all.insert(all.end(), e.begin(), e.end());
    }
    int total = 2 * quiet;
    for (const Element& e : all) total += e.units;
    Image img;
    img.width = total * scale;
    img.height = height;
    img.pixels.assign(static_cast<size_t>(img.width) * height, 255);
    int x = quiet * scale;
    for (const Element& e : all) {
        int w = e.units * scale;
        if (e.bar) {
            int top = e.short_bar ? height - height * 2 / 5 : 0;
            for (int y = top; y < height; ++y)
                for (int k = 0; k < w; ++k) img.pixels[static_cast<size_t>(y) * img.width + x + k] = 0;
        }
        x += w;
    }
    return img;
}

}  // namespace test_render

}  // namespace kv
