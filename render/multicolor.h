#pragma once
// Per-character colours of multicolour texts.

#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace kv::render {

// What the colour rule reads of a multicolour setting.
struct MulticolorView {
    bool enabled = false;
    std::span<const std::int32_t> colours;
    int order = 0;  // 0 sequential, 1 random from the list, 2 any random colour
    std::string_view range = "-65535";
};

// The generator behind the random orders; tests may reseed it.
std::mt19937& multicolor_random();

// Colour of character k (1-based) under the setting, or `fallback`.
// An empty colour list falls back to the default colour in every order that uses the list.
std::int32_t multicolor_colour(const MulticolorView& setting, int k, std::int32_t fallback);

} // namespace kv::render
