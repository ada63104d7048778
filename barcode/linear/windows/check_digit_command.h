#pragma once
// The Tools menu command "校对条码的正确性": verifies the stored check digit of
// every EAN-13, EAN-8, UPC-A, UPC-E and mail barcode of the open label and
// offers to correct each wrong one.

namespace kv {

void check_digit_menu_command();

} // namespace kv
