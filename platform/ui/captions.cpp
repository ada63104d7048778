#include "platform/ui/captions.h"

#include "platform/text/ui_text.h"
#include "platform/ui/ui_state.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

namespace kv::ui {

namespace {

void visit_action(QAction* action, QSet<QAction*>& seen, const CaptionVisitor& visit)
{
    if (!action || seen.contains(action))
        return;
    seen.insert(action);
    const QString owner = action->objectName().isEmpty() ? QStringLiteral("action") : action->objectName();
    if (!action->isSeparator() && !action->text().isEmpty()) {
        const QString old_text = action->text();
        // A tool tip that was never set follows the text; leave it to follow.
        const QString old_tip = action->toolTip();
        QString stripped = old_text;
        stripped.remove(QLatin1Char('&'));
        const bool own_tip = !old_tip.isEmpty() && old_tip != stripped && old_tip != old_text;
        QString t = visit(owner, old_text);
        if (t != old_text)
            action->setText(t);
        if (own_tip) {
            QString tip = visit(owner, old_tip);
            if (tip != old_tip)
                action->setToolTip(tip);
        }
    }
    if (!action->statusTip().isEmpty()) {
        QString t = visit(owner, action->statusTip());
        if (t != action->statusTip())
            action->setStatusTip(t);
    }
    if (QMenu* menu = action->menu()) {
        for (QAction* a : menu->actions())
            visit_action(a, seen, visit);
    }
}

void visit_tree_item(QTreeWidgetItem* item, const QString& owner, const CaptionVisitor& visit)
{
    if (!item)
        return;
    const bool own_name = item->data(0, kOwnNameRole).toBool();
    for (int c = 0; c < item->columnCount() && !own_name; ++c) {
        const QString old = item->text(c);
        if (old.isEmpty())
            continue;
        QString t = visit(owner, old);
        if (t != old)
            item->setText(c, t);
    }
    for (int i = 0; i < item->childCount(); ++i)
        visit_tree_item(item->child(i), owner, visit);
}

template <typename Get, typename Set>
void visit_property(const QString& owner, Get get, Set set, const CaptionVisitor& visit)
{
    const QString old = get();
    if (old.isEmpty())
        return;
    QString t = visit(owner, old);
    if (t != old)
        set(t);
}

void visit_widget(QWidget* w, QSet<QAction*>& seen, const CaptionVisitor& visit)
{
    const QString owner = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                    : w->objectName();
    visit_property(owner, [&] { return w->windowTitle(); }, [&](const QString& t) { w->setWindowTitle(t); }, visit);
    visit_property(owner, [&] { return w->toolTip(); }, [&](const QString& t) { w->setToolTip(t); }, visit);
    visit_property(owner, [&] { return w->statusTip(); }, [&](const QString& t) { w->setStatusTip(t); }, visit);
    visit_property(owner, [&] { return w->whatsThis(); }, [&](const QString& t) { w->setWhatsThis(t); }, visit);

    if (auto* tool = qobject_cast<QToolButton*>(w); tool && tool->defaultAction()) {
        visit_action(tool->defaultAction(), seen, visit); // the button follows its action
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        visit_property(owner, [&] { return b->text(); }, [&](const QString& t) { b->setText(t); }, visit);
    }
    if (auto* l = qobject_cast<QLabel*>(w))
        visit_property(owner, [&] { return l->text(); }, [&](const QString& t) { l->setText(t); }, visit);
    if (auto* g = qobject_cast<QGroupBox*>(w))
        visit_property(owner, [&] { return g->title(); }, [&](const QString& t) { g->setTitle(t); }, visit);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // A combo box's own edit shows its current item, translated with the items.
        if (!qobject_cast<QComboBox*>(e->parentWidget())) {
            visit_property(owner, [&] { return e->text(); }, [&](const QString& t) { e->setText(t); }, visit);
            visit_property(owner, [&] { return e->placeholderText(); },
                           [&](const QString& t) { e->setPlaceholderText(t); }, visit);
        }
    }
    if (auto* e = qobject_cast<QTextEdit*>(w))
        visit_property(owner, [&] { return e->placeholderText(); }, [&](const QString& t) { e->setPlaceholderText(t); },
                       visit);
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        visit_property(owner, [&] { return e->placeholderText(); }, [&](const QString& t) { e->setPlaceholderText(t); },
                       visit);
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < c->count(); ++i)
            visit_property(owner, [&] { return c->itemText(i); }, [&](const QString& t) { c->setItemText(i, t); }, visit);
        if (c->isEditable() && c->lineEdit())
            visit_property(owner, [&] { return c->lineEdit()->placeholderText(); },
                           [&](const QString& t) { c->lineEdit()->setPlaceholderText(t); }, visit);
    }
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            if (item->data(kOwnNameRole).toBool())
                continue;
            visit_property(owner, [&] { return item->text(); }, [&](const QString& t) { item->setText(t); }, visit);
            visit_property(owner, [&] { return item->toolTip(); }, [&](const QString& t) { item->setToolTip(t); }, visit);
        }
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        visit_tree_item(tree->headerItem(), owner, visit);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            visit_tree_item(tree->topLevelItem(i), owner, visit);
    }
    if (auto* table = qobject_cast<QTableWidget*>(w)) {
        for (int c = 0; c < table->columnCount(); ++c)
            if (QTableWidgetItem* item = table->horizontalHeaderItem(c))
                visit_property(owner, [&] { return item->text(); }, [&](const QString& t) { item->setText(t); }, visit);
        for (int r = 0; r < table->rowCount(); ++r)
            if (QTableWidgetItem* item = table->verticalHeaderItem(r))
                visit_property(owner, [&] { return item->text(); }, [&](const QString& t) { item->setText(t); }, visit);
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            visit_property(owner, [&] { return tabs->tabText(i); }, [&](const QString& t) { tabs->setTabText(i, t); }, visit);
            visit_property(owner, [&] { return tabs->tabToolTip(i); },
                           [&](const QString& t) { tabs->setTabToolTip(i, t); }, visit);
        }
    }
    if (auto* box = qobject_cast<QToolBox*>(w)) {
        for (int i = 0; i < box->count(); ++i)
            visit_property(owner, [&] { return box->itemText(i); }, [&](const QString& t) { box->setItemText(i, t); }, visit);
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
        visit_property(owner, [&] { return spin->specialValueText(); },
                       [&](const QString& t) { spin->setSpecialValueText(t); }, visit);
        if (auto* s = qobject_cast<QSpinBox*>(w)) {
            visit_property(owner, [&] { return s->prefix(); }, [&](const QString& t) { s->setPrefix(t); }, visit);
            visit_property(owner, [&] { return s->suffix(); }, [&](const QString& t) { s->setSuffix(t); }, visit);
        }
        if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) {
            visit_property(owner, [&] { return s->prefix(); }, [&](const QString& t) { s->setPrefix(t); }, visit);
            visit_property(owner, [&] { return s->suffix(); }, [&](const QString& t) { s->setSuffix(t); }, visit);
        }
    }
    if (auto* menu = qobject_cast<QMenu*>(w))
        visit_action(menu->menuAction(), seen, visit);
    for (QAction* a : w->actions())
        visit_action(a, seen, visit);
}

} // namespace

void visit_captions(QWidget* window, const CaptionVisitor& visit)
{
    if (!window)
        return;
    QSet<QAction*> seen;
    visit_widget(window, seen, visit);
    for (QWidget* child : window->findChildren<QWidget*>())
        visit_widget(child, seen, visit);
}

void translate_captions(QWidget* window)
{
    if (window == nullptr)
        return;
    const UpdatingControls guard;
    visit_captions(window, [](const QString&, const QString& text) { return ui_qtext(text.toStdString()); });
}

QString ui_qtext(std::string_view text) { return QString::fromStdString(text::ui_text(text)); }

} // namespace kv::ui
