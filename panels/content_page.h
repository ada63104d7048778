#pragma once
// Where the printed text of a text, paragraph, linear or 2-D barcode object comes from:
// the mode radios, the tab control of the chosen source (data-source field, serial
// number, date, time, print-time entry) and the serial-number controls, with their load.

#include "document/records.h"

#include <cstdint>
#include <string>

class QComboBox;
class QLineEdit;
class QWidget;

namespace kv::panels {

enum class ContentMember { text, paragraph, linear, barcode_2d };

// Lists the field names of the object named `source` in the combo (emptied and enabled
// first); each item carries its field's 1-based place. 1 when the object exists, else 0.
int fill_field_combo(const std::string& source, QComboBox* combo);

// The stored place of the field chosen as `item` of `fields`, in the source named in
// `source`: checked against that source's list, the first column at 0; -1 when none.
int32_t chosen_field_position(const QComboBox* source, const QComboBox* fields, int item);

// The alphabet of a serial style in the code-table box; the box takes typing only for
// the custom alphabet (style 7).
void set_code_table_text(QLineEdit* box, int32_t style);

// True for the barcode types whose serial may count only in decimal digits.
bool decimal_only_type(int32_t type);

// Builds the member's controls into its page's content area and wires them.
void build_content_section(ContentMember member);
// The member's controls back to fixed content and the serial defaults.
void reset_content_section(ContentMember member);
// Shows the object's content settings in the member's controls (g_updating_controls held
// by the caller).
void load_content_section(ContentMember member, const ShapeRecord& shape);

} // namespace kv::panels
