#include "print/engine/page_walk.h"

#include "document/globals.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace kv {

int32_t PrintEngine::take_page_from_list(std::vector<int32_t>& page_list, int32_t page)
{
    const auto it = std::find(page_list.begin(), page_list.end(), page);
    if (it == page_list.end())
        return 0;
    page_list.erase(it);
    return 1;
}

RunPage run_page(const PrintEngine& e)
{
    RunPage page;
    page.across = double(e.paper_width) * 10;
    page.down = double(e.paper_height) * 10;
    if (e.landscape == 1) {
        if (g_print_settings.printer_kind == 1)
            page.turned = true;
        else
            std::swap(page.across, page.down);
    }
    return page;
}

void PrintEngine::place_label()
{
    const RunPage page = run_page(*this);
    const double col = column_index;
    const double row = row_index;
    const double W = g_page_setup.width;
    const double H = g_page_setup.height;
    const double gx = horizontal_gap, gy = vertical_gap;
    const double L = left_margin, T = top_margin;
    const double cx = horizontal_correction, cy = vertical_correction;
    const double kx = horizontal_gap_correction, ky = vertical_gap_correction;
    const double x_corr = (row + 1) * cx + col * (col + 1) / 2 * kx;
    const double y_corr = (col + 1) * cy + row * (row + 1) / 2 * ky;
    double x = 0, y = 0;
    if (page.turned) {
        // The printer page is turned: columns run down it.
        x = (row * (W + gy) - L) * 100 + (col + 1) * cy + row * (row + 1) / 2 * ky;
        const double down = (row + 1) * cx + col * (col + 1) / 2 * kx;
        y = mirror ? std::trunc(double(paper_width) * 10) - (T + H + col * (H + gx)) * 100 + down
                   : (T + col * (H + gx)) * 100 + down;
    } else {
        x = mirror ? std::trunc(page.across) - (L + W + col * (W + gx)) * 100 + x_corr : (L + col * (W + gx)) * 100 + x_corr;
        y = (T + row * (H + gy)) * 100 + y_corr;
    }
    label_x = static_cast<float>(x);
    label_y = static_cast<float>(y);
}

PageWalk::PageWalk(PrintEngine& engine, CopiesOf copies_of, std::vector<int32_t>* page_list)
    : e_(engine), copies_of_(std::move(copies_of)), page_list_(page_list)
{
    e_.record_number = 0;
    e_.header_record_number = 0;
    e_.row_index = 0;
    e_.column_index = 0;
    start_ = std::max<int64_t>(1, e_.start_position);
    slot_count_ = std::max<int64_t>(0, e_.record_quantity) + start_ - 1;
    // A layout without labels walks as one label a page rather than dividing by nothing.
    per_page_ = std::max<int64_t>(1, int64_t(e_.grid_columns) * e_.grid_rows);
    if (page_list_ != nullptr)
        std::sort(page_list_->begin(), page_list_->end(), std::greater<>());
}

// Pages are reached in order and the list stands with its smallest page last, so the
// page sought is at its end, behind it only entries no page reaches again (a page
// listed twice, one below 1): a page is taken in a step however long the list.
bool PageWalk::take_listed_page(int32_t page)
{
    std::vector<int32_t>& list = *page_list_;
    while (passed_ < list.size() && list[list.size() - 1 - passed_] < page)
        ++passed_;
    if (passed_ == list.size() || list[list.size() - 1 - passed_] != page)
        return false;
    list[list.size() - 1 - passed_] = list.back();
    list.pop_back();
    return true;
}

bool PageWalk::next(PageWalkStep& step)
{
    if (over_)
        return false;
    if (page_was_full_) {
        page_was_full_ = false;
        e_.row_index = 0;
        e_.column_index = 0;
        // The last wanted page is done: nothing further would be drawn.
        if (page_list_ != nullptr && page_list_->empty()) {
            over_ = true;
            return false;
        }
    }
    step = PageWalkStep{};
    while (copy_ >= copies_) {
        if (slot_ >= slot_count_) {
            over_ = true;
            return false;
        }
        ++slot_;
        copy_ = 0;
        copies_ = 1;
        if (slot_ >= start_) {
            ++e_.record_number;
            copies_ = copies_of_ ? copies_of_(e_.record_number) : 1;
        }
        if (copies_ <= 0) {
            // A record without copies takes no slot; when it is the last, the page it
            // leaves open still gets its numbers and header.
            copies_ = 0;
            step.page = page_;
            step.slot = slot_;
            step.row = e_.row_index;
            step.column = e_.column_index;
            step.record = e_.record_number;
            step.wanted = wanted_;
            step.page_ends = slot_ == slot_count_ && wanted_ && page_ > 0 && placed_ % per_page_ != 0;
            return true;
        }
    }
    ++copy_;
    ++placed_;
    step.slot = slot_;
    step.copy = copy_;
    step.record = slot_ >= start_ ? e_.record_number : 0;
    step.row = e_.row_index;
    step.column = e_.column_index;
    if (e_.row_index == 0 && e_.column_index == 0) {
        ++page_;
        wanted_ = page_list_ == nullptr || take_listed_page(page_);
        step.page_begins = true;
        step.first_on_page = true;
    } else {
        // A page whose first slots stay empty begins with the start record's first copy.
        step.first_on_page = slot_ == start_ && copy_ == 1;
    }
    step.page = page_;
    step.wanted = wanted_;
    e_.first_on_page = step.first_on_page ? 1 : 0;
    if (step.first_on_page) {
        e_.first_mark_text.clear();
        e_.last_mark_text.clear();
    }
    // A record's texts are built once, at its first copy on a wanted page.
    if (step.record > 0 && wanted_ && texts_slot_ != slot_) {
        texts_slot_ = slot_;
        step.texts_needed = true;
    }
    e_.place_label();
    e_.advance_slot();
    step.page_full = placed_ % per_page_ == 0;
    page_was_full_ = step.page_full;
    step.page_ends = wanted_ && (step.page_full || (slot_ == slot_count_ && copy_ == copies_));
    return true;
}

} // namespace kv
