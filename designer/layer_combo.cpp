#include "designer/layer_combo.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace kv::designer {

// Selection changes made here are the designer's own: the combo's handlers stay quiet.
void ComboLayerList::clear()
{
    const QSignalBlocker block(combo_);
    combo_->clear();
}

void ComboLayerList::add(const std::string& text)
{
    const QSignalBlocker block(combo_);
    combo_->addItem(QString::fromStdString(text));
}

void ComboLayerList::insert(int position, const std::string& text)
{
    const QSignalBlocker block(combo_);
    combo_->insertItem(position, QString::fromStdString(text));
}

void ComboLayerList::remove(int position)
{
    const QSignalBlocker block(combo_);
    combo_->removeItem(position);
}

int ComboLayerList::count() const { return combo_->count(); }

std::string ComboLayerList::text(int position) const { return combo_->itemText(position).toStdString(); }

void ComboLayerList::set_current(int position)
{
    const QSignalBlocker block(combo_);
    combo_->setCurrentIndex(position >= 0 && position < combo_->count() ? position : -1);
}

int ComboLayerList::current() const { return combo_->currentIndex(); }

void ComboLayerList::set_enabled(bool enabled) { combo_->setEnabled(enabled); }

void ComboLayerList::set_updates(bool enabled) { combo_->setUpdatesEnabled(enabled); }

} // namespace kv::designer
