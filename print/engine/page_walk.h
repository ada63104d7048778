#pragma once
// The walk over a run's pages, label slots, records and copies that printing, the
// preview and the page images share: the empty slots before the start position,
// then each record with its copies, page by page, with a list of wanted pages.

#include "print/engine/print_engine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kv {

// One label slot of the walk, or the end of a record that takes no slot.
struct PageWalkStep {
    int32_t page = 0;    // page being filled, from 1
    int64_t slot = 0;    // slot of the run, from 1; those before the start position stay empty
    int32_t row = 0;     // the slot's place on its page, from 0
    int32_t column = 0;
    int32_t record = 0;  // record of the run, from 1; 0 for an empty slot
    int32_t copy = 0;    // copy of the record, from 1; 0 for a record without copies (no slot)
    bool wanted = false;         // the page is drawn
    bool page_begins = false;    // this slot is the page's first
    bool first_on_page = false;  // this label is the first drawn on its page
    bool texts_needed = false;   // the record's texts are built before this label
    bool page_full = false;      // this slot fills its page
    bool page_ends = false;      // a wanted page is complete here: its numbers and header follow
    // A label of a record on a wanted page.
    bool draws() const { return wanted && record > 0 && copy > 0; }
};

// The page a run draws on, in 0.01 mm. A sheet printer turns the paper in
// landscape. A label printer in landscape takes its page turned: the labels are
// drawn upright on the printed page, its columns running down, and the roll comes
// out as that page a quarter turn anticlockwise, each label turned with it.
struct RunPage {
    double across = 0, down = 0;  // the page as it comes out: the paper or the roll
    bool turned = false;          // printed with across and down exchanged
    double printed_across() const { return turned ? down : across; }
    double printed_down() const { return turned ? across : down; }
};
RunPage run_page(const PrintEngine& engine);

class PageWalk {
public:
    // Labels of record n of the run; 0 or less takes no slot.
    using CopiesOf = std::function<int32_t(int32_t record)>;
    // Walks the engine's last layout; without a page list every page is wanted, with
    // one only the pages it names, each taken out of it as it is reached (the list is
    // put in an order of the walk's own), and the walk ends with the page that empties
    // it. Labels are placed on the printed page.
    PageWalk(PrintEngine& engine, CopiesOf copies_of, std::vector<int32_t>* page_list = nullptr);

    // The next step: the engine then holds its record, first-label flag and label
    // origin, with the row and column already moved on to the slot after it (the
    // cut marks read them). False: the walk is over.
    bool next(PageWalkStep& step);

private:
    bool take_listed_page(int32_t page);

    PrintEngine& e_;
    CopiesOf copies_of_;
    std::vector<int32_t>* page_list_;
    std::size_t passed_ = 0;  // entries at the list's end below the page reached
    int64_t start_ = 1;
    int64_t slot_count_ = 0;
    int64_t per_page_ = 1;
    int64_t slot_ = 0;
    int32_t copies_ = 0;
    int32_t copy_ = 0;
    int64_t placed_ = 0;
    int32_t page_ = 0;
    bool wanted_ = true;
    bool page_was_full_ = false;
    bool over_ = false;
    int64_t texts_slot_ = 0;
};

} // namespace kv
