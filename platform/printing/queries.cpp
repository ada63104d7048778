/*
 * Answers questions about print queues from two sources: Qt supplies the names, and CUPS supplies
 * a queue's default resolution. Nothing is cached, so each query reflects the print system at the
 * time of the call. Snapping a resolution is plain arithmetic and asks nobody.
 */
#include "platform/printing/queries.h"

#include <cmath>

#include <QPrinterInfo>

#include <cups/cups.h>

namespace kv::printing {

int installed_printer_count() { return int(QPrinterInfo::availablePrinterNames().size()); }

std::string default_printer_name() { return QPrinterInfo::defaultPrinterName().toStdString(); }

bool printer_exists(const std::string& name) {
  if (name.empty()) return false;
  return QPrinterInfo::availablePrinterNames().contains(QString::fromStdString(name));
}

int printer_print_quality(const std::string& name) {
  if (name.empty()) return -1;
  // A queue name may carry an instance after '/': "queue/instance".
  const auto slash = name.find('/');
  // Without a slash the position is npos, and substr then takes the whole name.
  const std::string queue = name.substr(0, slash);
  const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(),
                                       instance.empty() ? nullptr : instance.c_str());
  if (!dest) return -1;
  int dpi = -1;
  if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
    ipp_attribute_t* a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
    if (a && ippGetValueTag(a) == IPP_TAG_RESOLUTION && ippGetCount(a) > 0) {
      int y = 0;
      ipp_res_t units = IPP_RES_PER_INCH;
      const int x = ippGetResolution(a, 0, &y, &units);
      // Resolutions per centimetre are converted to dots per inch: 80 * 2.54 is 203.2, giving 203.
      // Only the horizontal value counts.
      if (x > 0) dpi = units == IPP_RES_PER_CM ? int(std::lround(x * 2.54)) : x;
    }
    cupsFreeDestInfo(info);
  }
  cupsFreeDests(1, dest);
  return dpi;
}

int snap_printer_resolution(int v) {
  // This must precede the bands, since 203 lies inside the one around 200.
  if (v == 203) return 203;
  struct Band { int centre, reach; };
  static constexpr Band bands[] = {
      {200, 10}, {300, 10}, {400, 10}, {600, 10}, {1200, 10},
      {120, 5},  {150, 5},  {180, 5},  {240, 5},  {360, 5}, {720, 5}, {1440, 5},
  };
  // Both ends are exclusive, so a reach of 10 accepts 191 to 209 around 200.
  for (const Band& b : bands)
    if (v > b.centre - b.reach && v < b.centre + b.reach) return b.centre;
  return 0;
}

}  // namespace kv::printing
