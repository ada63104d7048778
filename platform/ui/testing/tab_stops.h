#pragma once
// The order the Tab key visits a window's controls in, for tests that hold a form's
// order and pages.

#include <QTabWidget>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

namespace kv::ui::testing {

// The controls `expected` names ("page/name" each) as the window's focus chain meets them,
// each as "page/name" with the tab caption of the page of `pages` it stands on ("" outside
// those pages): equal to `expected` when every control stands where it says, in that order.
inline std::vector<std::string> tab_stops(QWidget* window, const QTabWidget* pages,
                                          const std::vector<std::string>& expected)
{
    std::set<std::string> names;
    for (const std::string& e : expected)
        names.insert(e.substr(e.find('/') + 1));
    std::vector<std::string> out;
    int guard = 0;
    for (QWidget* w = window->nextInFocusChain(); w != window && guard < 10000; w = w->nextInFocusChain(), ++guard) {
        const std::string name = w->objectName().toStdString();
        if (names.count(name) == 0)
            continue;
        std::string page;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(w))
                page = pages->tabText(i).toStdString();
        out.push_back(page + "/" + name);
    }
    return out;
}

} // namespace kv::ui::testing
