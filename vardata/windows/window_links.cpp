/*
 * Keeps the windows' shared links in one global object that a reset replaces whole, and fills both
 * style combos through one helper, using samples for the clock's moment and the edition's
 * language.
 */
#include "vardata/windows/window_links.h"

#include "document/hooks.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/ui_state.h"
#include "render/clock.h"
#include "vardata/date_styles.h"

#include <QComboBox>
#include <QWidget>

namespace kv::vardata {

namespace {

WindowLinks make_defaults()
{
    WindowLinks l;
    // Looks the hook up at each call, so a view filled in later is seen; unfilled, it reports 0.
    l.selected_index = [] { return slot_filled(document_hooks().current_view, "document_hooks.current_view") ? document_hooks().current_view().selected_index : 0; };
    return l;
}

WindowLinks g_links = make_defaults();

void fill(QComboBox* combo, const std::vector<std::string>& items, int selected)
{
    if (combo == nullptr)
        return;
    ui::UpdatingControls updating;
    combo->clear();
    for (const std::string& s : items)
        combo->addItem(QString::fromStdString(s));
    // A default beyond the list leaves nothing selected: with 4 items, index 4 gives -1.
    combo->setCurrentIndex(selected < combo->count() ? selected : -1);
}

} // namespace

WindowLinks& window_links() { return g_links; }
void reset_window_links() { g_links = make_defaults(); }

void fill_date_style_combo(QWidget*, QComboBox* combo)
{
    fill(combo, date_style_samples(render::clock_now(), text::edition_language()), DATE_STYLE_DEFAULT);
}

void fill_time_style_combo(QWidget*, QComboBox* combo)
{
    fill(combo, time_style_samples(render::clock_now(), text::edition_language()), TIME_STYLE_DEFAULT);
}

} // namespace kv::vardata
