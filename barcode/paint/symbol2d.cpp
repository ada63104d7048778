#include "barcode/paint/symbol2d.h"

#include "barcode/matrix/rows.h"
#include "document/barcode_types.h"
#include "platform/text/numbers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string_view>

namespace kv {

namespace {

constexpr double kDark = 0.0000001;

using text::trunc_i;

// The value of one run as strtod reads it; plain whole numbers, which the
// encoders write, without the copy.
double run_value(std::string_view item) {
    std::size_t i = item.size() > 0 && item[0] == '-' ? 1 : 0;
    if (item.size() > i && item.size() - i <= 9) {
        int v = 0;
        std::size_t k = i;
        for (; k < item.size() && item[k] >= '0' && item[k] <= '9'; ++k) v = v * 10 + (item[k] - '0');
        if (k == item.size()) return i ? -double(v) : double(v);
    }
    const std::string copy(item);
    return std::strtod(copy.c_str(), nullptr);
}

// Calls f with the value of every non-empty comma-separated run of a row.
template <class F>
void for_each_run(const std::string& row, F&& f) {
    const char* p = row.data();
    const char* const end = p + row.size();
    for (;;) {
        const char* comma = std::find(p, end, ',');
        if (comma != p) f(run_value(std::string_view(p, std::size_t(comma - p))));
        if (comma == end) break;
        p = comma + 1;
    }
}

// The modules are filled in the bar colour whatever fill colour the caller left.
void fill_background(DrawingTarget& t, float x1, float y1, float x2, float y2, std::int32_t background,
                     std::int32_t bar) {
    if (background != kNoColour) {
        t.set_fill_colour(background);
        t.fill_rect(trunc_i(x1), trunc_i(y1), trunc_i(x2), trunc_i(y2));
    }
    t.set_fill_colour(bar);
}

// Seeds differ between two seedings within one clock tick.
std::mt19937& random_engine() {
    static std::mt19937 engine;
    static unsigned counter = 0;
    counter += 100 + (counter % 256);
    engine.seed(static_cast<unsigned>(
                    std::chrono::steady_clock::now().time_since_epoch().count()) + counter);
    return engine;
}

} // namespace

double module_units(float module_mils, double zoom) { return double(module_mils) * zoom * 2.54; }

void draw_run_length_rows(DrawingTarget& t, const SymbolRows& rows, float module_mils, double zoom, int row_height,
                          int rotation, float x1, float y1, float x2, float y2, std::int32_t bar_colour,
                          std::int32_t background_colour) {
    draw_run_length_rows_in_units(t, rows, module_units(module_mils, zoom), row_height, rotation, x1, y1, x2, y2,
                                  bar_colour, background_colour);
}

void draw_run_length_rows_in_units(DrawingTarget& t, const SymbolRows& rows, double w, int row_height, int rotation,
                                   float x1, float y1, float x2, float y2, std::int32_t bar_colour,
                                   std::int32_t background_colour) {
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) return;
    fill_background(t, x1, y1, x2, y2, background_colour, bar_colour);
    const double h = w * row_height;
    std::vector<DrawingTarget::Box> boxes;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double d = h * double(i);
        double px = 0, py = 0;
        switch (rotation) {
        case 0: px = x1; py = y1 + d; break;
        case 90: px = x2 - d; py = y1; break;
        case 180: px = x2; py = y2 - d; break;
        default: px = x1 + d; py = y2; break;
        }
        for_each_run(rows[i], [&](double value) {
            const double len = std::fabs(value) * w;
            double ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0, nx = px, ny = py;
            switch (rotation) {
            case 0: ax1 = px; ax2 = px + len; ay1 = py; ay2 = py + h; nx = px + len; break;
            case 90: ay1 = py; ay2 = py + len; ax1 = px - h; ax2 = px; ny = py + len; break;
            case 180: ax1 = px - len; ax2 = px; ay1 = py - h; ay2 = py; nx = px - len; break;
            default: ay1 = py - len; ay2 = py; ax1 = px; ax2 = px + h; ny = py - len; break;
            }
            if (value > kDark) boxes.push_back({trunc_i(ax1), trunc_i(ay1), trunc_i(ax2), trunc_i(ay2)});
            px = nx;
            py = ny;
        });
    }
    t.fill_rects(boxes);
}

namespace {
void measure_rows(float module_mils, double height_modules, int rotation, const SymbolRows& rows, float x1, float y1,
                  float& x2, float& y2) {
    const float w = static_cast<float>(module_mils * 2.54);
    double width = 0;
    if (!rows.empty())
        for_each_run(rows.front(), [&](double value) { width += std::fabs(value) * w; });
    const double height = double(rows.size()) * w * height_modules;
    if (rotation == 0 || rotation == 180) {
        x2 = static_cast<float>(x1 + width);
        y2 = static_cast<float>(y1 + height);
    } else {
        x2 = static_cast<float>(x1 + height);
        y2 = static_cast<float>(y1 + width);
    }
}
} // namespace

void measure_pdf417_symbol(float module_mils, int row_height, int rotation, const SymbolRows& rows, float x1,
                           float y1, float& x2, float& y2) {
    measure_rows(module_mils, row_height, rotation, rows, x1, y1, x2, y2);
}

void measure_qr_symbol(float module_mils, int rotation, const SymbolRows& rows, float x1, float y1, float& x2,
                       float& y2) {
    measure_rows(module_mils, 1.0, rotation, rows, x1, y1, x2, y2);
}

// ---------------------------------------------------------------- QR colours

namespace {

// SplitMix64: one well-mixed number from another.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::vector<int> shuffle_indices(int n, std::mt19937_64& engine) {
    std::vector<int> pool;
    for (int i = 1; i <= n; ++i) pool.push_back(i);
    std::vector<int> out;
    while (!pool.empty()) {
        std::uniform_int_distribution<int> d(0, int(pool.size()) - 1);
        const int k = d(engine);
        out.push_back(pool[k]);
        pool.erase(pool.begin() + k);
    }
    return out;
}

std::int32_t rgb_of(std::uint64_t v) { return static_cast<std::int32_t>(v & 0xFFFFFF); }

} // namespace

std::vector<int> shuffle_indices(int n) {
    std::mt19937_64 engine(random_engine()());
    return shuffle_indices(n, engine);
}

std::uint64_t colouring_seed(const SymbolRows& rows) {
    // A number drawn once per run keeps the colours random between runs.
    static const std::uint64_t salt = (std::uint64_t(std::random_device{}()) << 32) ^ random_engine()();
    std::uint64_t h = 0xCBF29CE484222325ull ^ salt;
    for (const auto& r : rows) {
        for (unsigned char ch : r) h = (h ^ ch) * 0x100000001B3ull;
        h = (h ^ '#') * 0x100000001B3ull;
    }
    return mix(h);
}

QrColouring::QrColouring(const MulticolorSettings& s, const SymbolRows& rows)
    : QrColouring(s, rows.empty() ? 0 : matrix::row_module_count(rows.front()), colouring_seed(rows)) {}

QrColouring::QrColouring(const MulticolorSettings& s, int b, std::uint64_t seed) : size_(b), seed_(seed) {
    if (!s.enabled || s.colours.empty()) return;
    colours_ = s.colours;
    style_ = std::atoi(s.range.c_str());
    const int h = b / 2;
    constexpr std::int32_t kWhole = -100;
    std::vector<ColourGroup> g;
    auto add = [&](int ax1, int ay1, int ax2, int ay2, std::int32_t c = 0) { g.push_back({ax1, ay1, ax2, ay2, c}); };
    switch (style_) {
    case 1: case 5: case 2: case 6:
        add(1, 1, 7, 7);
        add(b - 6, 1, b, 7);
        add(1, b - 6, 7, b);
        add(1, 1, b, b, (style_ == 2 || style_ == 6) ? kWhole : 0);
        break;
    case 3: case 7:
        add(1, 1, h + 1, h);
        add(h + 2, 1, b, h);
        add(1, h + 1, h + 1, b);
        add(h + 2, h + 1, b, b);
        break;
    case 4: case 8:
        add(1, 1, 7, 7);
        add(b - 6, 1, b, 7);
        add(1, b - 6, 7, b);
        add(b - 6, b - 6, b, b);
        add(8, 1, b - 6, 7);
        add(1, 8, 7, b - 6);
        add(8, 8, b - 7, b - 7);
        add(b - 6, 8, b, b - 6);
        add(8, b - 6, b, b);
        break;
    default:
        break;
    }
    const int n = int(colours_.size());
    std::mt19937_64 engine(seed_);
    std::vector<int> perm;
    if (s.order == 1) perm = shuffle_indices(n, engine);
    for (std::size_t i = 0; i < g.size(); ++i) {
        auto& grp = g[i];
        const bool whole = grp.colour == kWhole;
        switch (s.order) {
        case 0:
            grp.colour = whole ? -2 : colours_[i % n];
            break;
        case 1:
            grp.colour = whole ? -2 : (int(i) < n ? colours_[perm[i] - 1] : -1);
            break;
        case 2:
            grp.colour = whole ? -3 : rgb_of(engine());
            break;
        default:
            grp.colour = -1;
        }
    }
    groups_ = std::move(g);
    active_ = true;
}

std::int32_t QrColouring::module_colour(int c, int r, std::int32_t default_colour, int& flag) const {
    flag = 0;
    if (!active_) return default_colour;
    const ColourGroup* found = nullptr;
    for (const auto& g : groups_)
        if (g.x1 <= c && c <= g.x2 && g.y1 <= r && r <= g.y2) {
            found = &g;
            break;
        }
    if (!found || found->colour == -1) return default_colour;
    if (style_ > 4) {
        const int b = size_;
        if ((c == 1 && r == 1) || (c == b - 6 && r == 1) || (c == 1 && r == b - 6)) {
            flag = 1;
        } else {
            const bool col_lo = c >= 1 && c <= 7, col_hi = c >= b - 6 && c <= b;
            const bool row_lo = r >= 1 && r <= 7, row_hi = r >= b - 6 && r <= b;
            if ((col_lo && row_lo) || (col_hi && row_lo) || (col_lo && row_hi)) flag = 2;
        }
    }
    // A module's own random colour: a number of the seed and its place.
    const std::uint64_t v = mix(seed_ ^ (std::uint64_t(c) << 32 | std::uint32_t(r)));
    if (found->colour == -2) return colours_[v % colours_.size()];
    if (found->colour == -3) return rgb_of(v);
    return found->colour;
}

void draw_qr_matrix(DrawingTarget& t, const SymbolRows& rows, float module_mils, double zoom, int rotation, float x1,
                    float y1, float x2, float y2, std::int32_t bar_colour, std::int32_t background_colour,
                    QrColouring* colouring) {
    draw_qr_matrix_in_units(t, rows, module_units(module_mils, zoom), rotation, x1, y1, x2, y2, bar_colour,
                            background_colour, colouring);
}

void draw_qr_matrix_in_units(DrawingTarget& t, const SymbolRows& rows, double w, int rotation, float x1, float y1,
                             float x2, float y2, std::int32_t bar_colour, std::int32_t background_colour,
                             QrColouring* colouring) {
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) return;
    fill_background(t, x1, y1, x2, y2, background_colour, bar_colour);
    const int size = rows.empty() ? 0 : matrix::row_module_count(rows.front());
    const auto m = matrix::rows_to_matrix(rows, size);
    const int s = (rotation == 0 || rotation == 270) ? 1 : -1;
    const int tt = (rotation == 0 || rotation == 90) ? 1 : -1;
    // Modules of one colour in a row are filled together; a colour change or a
    // ring finder first fills what is waiting, so the order stays that of the modules.
    std::vector<DrawingTarget::Box> boxes;
    std::int32_t boxes_colour = bar_colour;
    auto flush = [&] {
        if (boxes.empty()) return;
        t.set_fill_colour(boxes_colour);
        t.fill_rects(boxes);
        boxes.clear();
    };
    for (int r = 1; r <= size; ++r) {
        for (int c = 1; c <= size; ++c) {
            if (!m[std::size_t(r - 1) * size + (c - 1)]) continue;
            const double dr = w * (r - 1), dc = w * (c - 1);
            double gx = 0, gy = 0, lx = 0, ly = 0;
            switch (rotation) {
            case 0: gx = x1 + dc; gy = y1 + dr; lx = gx + w; ly = gy + w; break;
            case 90: gx = x2 - dr; gy = y1 + dc; lx = gx - w; ly = gy + w; break;
            case 180: gx = x2 - dc; gy = y2 - dr; lx = gx - w; ly = gy - w; break;
            default: gx = x1 + dr; gy = y2 - dc; lx = gx + w; ly = gy - w; break;
            }
            int flag = 0;
            const std::int32_t colour = colouring ? colouring->module_colour(c, r, bar_colour, flag) : bar_colour;
            if (flag == 1) {
                flush();
                t.set_fill_colour(colour);
                const double a = w / 2, b = 5.5 * w, cc = 2 * w, d = 4 * w;
                t.set_pen_style(1);
                t.set_pen_width(trunc_i(w));
                t.set_pen_colour(colour);
                t.set_fill_style(0);
                t.draw_ellipse(trunc_i(gx + s * a), trunc_i(gy + tt * a), trunc_i(lx + s * b),
                               trunc_i(ly + tt * b));
                t.set_pen_width(0);
                t.set_fill_style(1);
                t.draw_ellipse(trunc_i(gx + s * cc), trunc_i(gy + tt * cc), trunc_i(lx + s * d),
                               trunc_i(ly + tt * d));
            } else if (flag == 0) {
                if (colour != boxes_colour) {
                    flush();
                    boxes_colour = colour;
                }
                boxes.push_back({trunc_i(gx), trunc_i(gy), trunc_i(lx), trunc_i(ly)});
            }
        }
    }
    flush();
    t.set_fill_colour(bar_colour);
}

// ---------------------------------------------------------------- MaxiCode

float hexagon_height(float width) { return static_cast<float>(width / std::sqrt(3.0) * 2.0); }

void maxicode_symbol_extent(float module_mils, float& width, float& height) {
    // 30 cells of W with 29 gaps of W/4 across (the standard 1.11 in at 29.742 mils);
    // 33 rows of Hh overlapping by W/12. Each step rounded to float32.
    const float w = static_cast<float>(module_units(module_mils, 1.0));
    const float hh = hexagon_height(w);
    width = static_cast<float>(double(w) * 30 + double(static_cast<float>(w / 4.0f)) * 29);
    height = static_cast<float>(double(hh) * 33 - double(static_cast<float>(w / 12.0f)) * 32);
}

namespace {
void add_hexagon(std::vector<std::pair<int, int>>& p, double x, double y, double a, double b, int rotation) {
    auto pt = [&](double px, double py) { p.push_back({trunc_i(px), trunc_i(py)}); };
    if (rotation == 0 || rotation == 180) {
        pt(x - a, y - b / 2); pt(x - a, y + b / 2); pt(x, y + b); pt(x + a, y + b / 2); pt(x + a, y - b / 2);
        pt(x, y - b);
    } else {
        pt(x - b, y); pt(x - b / 2, y + a); pt(x + b / 2, y + a); pt(x + b, y); pt(x + b / 2, y - a);
        pt(x - b / 2, y - a);
    }
}
} // namespace

void draw_maxicode_symbol(DrawingTarget& t, const SymbolRows& rows, float module_mils, double zoom, int rotation,
                          float x1, float y1, float x2, float y2, std::int32_t bar_colour,
                          std::int32_t background_colour, bool pen_colour_from_bar) {
    draw_maxicode_symbol_in_units(t, rows, module_units(module_mils, zoom), rotation, x1, y1, x2, y2, bar_colour,
                                  background_colour, pen_colour_from_bar);
}

void draw_maxicode_symbol_in_units(DrawingTarget& t, const SymbolRows& rows, double w, int rotation, float x1,
                                   float y1, float x2, float y2, std::int32_t bar_colour,
                                   std::int32_t background_colour, bool pen_colour_from_bar) {
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) return;
    if (pen_colour_from_bar) t.set_pen_colour(bar_colour);
    t.set_pen_width(0);
    t.set_pen_style(0);
    fill_background(t, x1, y1, x2, y2, background_colour, bar_colour);
    t.set_fill_colour(bar_colour);
    t.set_fill_style(1);
    const double hh = hexagon_height(static_cast<float>(w));
    const double step = w + w / 4;
    const double row_step = hh - w / 12;
    // The symbol is laid out unturned from the box's top-left corner; a turned one is
    // that layout turned about its own extent and set in the same corner, corner by
    // corner in whole units, so that it is the unturned symbol turned. The extent is
    // the grid of the rows that are not shifted (the shifted rows' last cell, always
    // light, reaches half a step beyond it).
    std::size_t cells = 0;  // the most cells of a row
    const double X1 = x1 + w / 2, Y1 = y1 + hh / 2;
    std::vector<std::pair<int, int>> points;
    std::vector<int> counts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = int(i) + 1;
        const double e = (row % 2 == 0) ? step / 2 : 0;
        const double p = double(i) * row_step;
        double px = X1 + e;
        std::size_t n = 0;
        for_each_run(rows[i], [&](double value) {
            if (value > kDark) {
                add_hexagon(points, px, Y1 + p, w / 2, hh / 2, 0);
                counts.push_back(6);
            }
            px += step;
            ++n;
        });
        cells = std::max(cells, n);
    }
    // The bull's-eye on the middle cell of the middle row (cell 15 of row 17).
    const double bx = X1 + double(cells > 0 ? (cells - 1) / 2 : 0) * step;
    const double by = Y1 + double(rows.size() / 2) * row_step;
    std::vector<std::pair<int, int>> rings;
    for (const double radius : {1.2 * w, 3.2 * w, 5.2 * w}) {
        rings.push_back({trunc_i(bx - radius), trunc_i(by - radius)});
        rings.push_back({trunc_i(bx + radius), trunc_i(by + radius)});
    }
    if (rotation != 0) {
        const int ox = trunc_i(x1), oy = trunc_i(y1);
        const int ew = cells > 0 ? trunc_i(X1 + double(cells - 1) * step + w / 2) - ox : 0;
        const int eh = rows.empty() ? 0 : trunc_i(Y1 + double(rows.size() - 1) * row_step + hh / 2) - oy;
        const auto turn = [&](std::pair<int, int>& q) {
            const int dx = q.first - ox, dy = q.second - oy;
            switch (rotation) {
            case 90: q = {ox + eh - dy, oy + dx}; break;
            case 180: q = {ox + ew - dx, oy + eh - dy}; break;
            default: q = {ox + dy, oy + ew - dx}; break;
            }
        };
        for (auto& q : points) turn(q);
        for (auto& q : rings) turn(q);
    }
    t.draw_polygons(points, counts);
    t.set_pen_style(1);
    t.set_pen_width(trunc_i(w));
    t.set_fill_style(0);
    for (std::size_t k = 0; k + 1 < rings.size(); k += 2)
        t.draw_ellipse(std::min(rings[k].first, rings[k + 1].first), std::min(rings[k].second, rings[k + 1].second),
                       std::max(rings[k].first, rings[k + 1].first), std::max(rings[k].second, rings[k + 1].second));
    t.set_fill_style(1);
}

int symbol_row_height(const Barcode2DProps& p) {
    return std::max(1, row_height_modules(p));
}

bool draw_2d_symbol_in_units(DrawingTarget& t, const Barcode2DProps& p, const SymbolRows& rows, double w,
                             int rotation, float x1, float y1, float x2, float y2, std::int32_t bar_colour,
                             std::int32_t background_colour, bool pen_colour_from_bar) {
    if (!is_2d_barcode_type(p.type)) return false;
    const Symbology2D& sym = symbology_2d(p.type);
    if (sym.hexagonal) {
        draw_maxicode_symbol_in_units(t, rows, w, rotation, x1, y1, x2, y2, bar_colour, background_colour,
                                      pen_colour_from_bar);
    } else if (sym.content_forms) {
        // Module by module: the colour modules and the ring finders.
        QrColouring colouring(p.multicolor, rows);
        draw_qr_matrix_in_units(t, rows, w, rotation, x1, y1, x2, y2, bar_colour, background_colour, &colouring);
    } else {
        draw_run_length_rows_in_units(t, rows, w, symbol_row_height(p), rotation, x1, y1, x2, y2, bar_colour,
                                      background_colour);
    }
    return true;
}

} // namespace kv
