#include "app/palette.h"

#include "app/globals.h"
#include "platform/ui/canvas_control.h"

#include <QPainter>

namespace kv {

namespace {
struct Entry {
    int r, g, b;
    const char* name;
};
// After transparent (entry 1): black, white and the other VGA colours, then mid-tones.
const Entry kEntries[kPaletteSize - 1] = {
    {0, 0, 0, "黑色"},         {255, 255, 255, "白色"},   {128, 0, 0, "栗色"},       {0, 128, 0, "绿色"},
    {128, 128, 0, "橄榄色"},   {0, 0, 128, "深蓝色"},     {128, 0, 128, "紫色"},     {0, 128, 128, "青色"},
    {128, 128, 128, "灰色"},   {192, 192, 192, "银色"},   {255, 0, 0, "红色"},       {0, 255, 0, "酸橙色"},
    {255, 255, 0, "黄色"},     {0, 0, 255, "蓝色"},       {255, 0, 255, "紫红色"},   {0, 255, 255, "浅绿色"},
    {255, 128, 0, "橙色"},     {255, 128, 192, "粉红色"}, {255, 255, 128, "浅黄色"}, {128, 192, 255, "浅蓝色"},
    {0, 128, 255, "天蓝色"},   {0, 64, 0, "深绿色"},      {128, 64, 0, "棕色"},      {255, 192, 0, "金色"},
    {192, 128, 255, "淡紫色"}, {192, 0, 0, "深红色"},     {128, 192, 0, "草绿色"},   {0, 192, 192, "湖蓝色"},
    {64, 64, 64, "深灰色"},    {224, 224, 224, "浅灰色"}, {245, 245, 220, "米色"},   {0, 0, 64, "藏青色"},
};
} // namespace

void fill_colour_palette(ui::CanvasControl* strip)
{
    g_palette_colours[0] = 0;
    g_palette_names[0].clear();
    g_palette_colours[1] = 0xFF000000;
    g_palette_names[1] = "透明";
    for (int i = 2; i <= kPaletteSize; ++i) {
        const Entry& e = kEntries[i - 2];
        g_palette_colours[i] = static_cast<std::uint32_t>(e.r) | (static_cast<std::uint32_t>(e.g) << 8) |
                               (static_cast<std::uint32_t>(e.b) << 16);
        g_palette_names[i] = e.name;
    }
    if (strip == nullptr)
        return;
    strip->setFixedSize(kPaletteSize * kPaletteCell, kPaletteSwatch);
    strip->set_canvas_size(kPaletteSize * kPaletteCell, kPaletteSwatch);
    strip->clear();
    QPainter* painter = strip->canvas().painter();
    if (painter == nullptr)
        return;
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 1; i <= kPaletteSize; ++i) {
        const QRect cell((i - 1) * kPaletteCell, 0, kPaletteSwatch, kPaletteSwatch);
        if (i == 1) {
            p.fillRect(cell, Qt::white);
            p.setPen(Qt::black);
            p.drawLine(cell.topLeft(), cell.bottomRight());
            p.drawLine(cell.topRight(), cell.bottomLeft());
        } else {
            p.fillRect(cell, ui::colour_from_rgb(g_palette_colours[i]));
        }
        p.setPen(QColor(128, 128, 128));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    p.restore();
    strip->canvas().end_painting();
    strip->present();
}

int palette_index_at(int x, int y)
{
    if (x < 0 || y < 0 || y >= kPaletteSwatch || x >= kPaletteSize * kPaletteCell)
        return 0;
    if (x % kPaletteCell >= kPaletteSwatch)
        return 0;
    return x / kPaletteCell + 1;
}

} // namespace kv
