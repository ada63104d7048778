#pragma once
// What the tests ask the print system about its queues: their names and each one's
// paper sizes, as Qt lists them.

#include <string>
#include <vector>

namespace kv::printing::testing {

// Names of the print queues, as the print system lists them.
std::vector<std::string> printer_names();

struct PaperSize {
  std::string name;  // the print system's key, e.g. "A4"
  int width_mm10 = 0;  // portrait sides, 0.1 mm, rounded
  int height_mm10 = 0;
};
// The paper sizes the named queue offers; empty when it offers none or is unknown.
std::vector<PaperSize> printer_paper_sizes(const std::string& name);

}  // namespace kv::printing::testing
