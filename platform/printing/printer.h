#pragma once
// The printer component: one print job at a time to a CUPS queue or to a PDF
// file, drawn through a gdi::Canvas in the component's drawing unit.
//
// Every job is first drawn into a PDF in a private temporary file. Ending the
// job hands that file to the queue (or moves it onto the PDF output path);
// cancelling deletes it, so a dropped job prints nothing and leaves no file.
//
// Pages: a job starts with its first page in progress. new_page() ends the page
// in progress, drawn on or not; the next page opens with the next drawing call
// (or the next new_page(), which then gives an empty sheet). end_job() ends the
// page in progress, if any. So a run that calls new_page() after its last label
// prints no trailing blank sheet.
//
// Failures are results: nothing here throws, and nothing crashes on a missing
// printer, a refused job or a call in the wrong state.

#include <memory>
#include <string>

#include "platform/gdi/canvas.h"

namespace kv::printing {

// Paper kinds a job can ask for; the numbers are those the print settings store.
enum class PaperKind { custom = -1, a3 = 1, a4 = 2, a5 = 3 };

// The component's drawing unit, by its stored code: 0 device dots, 2 hundredths
// of a millimetre. Any other code reads as hundredths of a millimetre.
enum class DrawingUnit { device_dots = 0, mm100 = 2 };
DrawingUnit drawing_unit_from_code(int code);

struct JobSetup {
  PaperKind paper = PaperKind::a4;
  // Custom paper, 0.1 mm, portrait sides; read only for PaperKind::custom.
  int width_mm10 = 0;
  int height_mm10 = 0;
  bool landscape = false;
  std::string title = "Korvell";  // the job's name in the queue
};

// Custom paper sides accepted by start_job, in 0.1 mm (1 mm to 5 m).
inline constexpr int kMinPaperMm10 = 10;
inline constexpr int kMaxPaperMm10 = 50000;

// Resolution used when a queue reports none, and the default of PDF output.
inline constexpr int kFallbackDpi = 600;

// Why the last end_job() failed, for a message in the user's language.
enum class JobFailure {
  none,
  output_not_written,  // the PDF file could not be written
  server_unreachable,  // the print server did not answer (stopped or gone mid-job)
  queue_refused,       // the queue answered and refused the job
};

// Why the last start_job() failed, for a message in the user's language.
enum class StartFailure {
  none,
  job_running,    // a job is already running
  no_printer,     // no printer selected, no default, and none known before
  printer_gone,   // the printer jobs went to is no longer installed
  invalid_paper,
  output_failed,  // the spool or PDF output could not be made or opened
};

class Printer {
 public:
  Printer();
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // ---- where jobs go (not while a job runs: false, nothing changes)

  // A named queue; an empty name follows the default printer. False, with the
  // selection unchanged, when no such queue exists.
  bool select_printer(const std::string& name);
  // Jobs become PDF files at this path, drawn at the given resolution (dots per
  // inch, 72 to 2400). False for an empty path or a resolution out of range.
  bool select_pdf_output(const std::string& path, int dpi = kFallbackDpi);

  // ---- the job

  // Starts a job without a dialog. False when a job already runs (that job goes
  // on), when no printer is there, the paper is invalid or the output cannot be
  // opened.
  bool start_job(const JobSetup& setup);
  // Ends the page in progress (see the page rules above). False outside a job.
  bool new_page();
  // Finishes the document and prints it (or writes the PDF file). False outside
  // a job or when the queue or the file system refuses it; the job is over
  // either way.
  bool end_job();
  // Drops the running job: nothing is printed, no file is left. No-op outside a job.
  void cancel_job();
  bool printing() const;
  // True after cancel_job() until the next start_job().
  bool cancelled() const;
  // Pages begun in the running or last job.
  int page_count() const;
  // The name of the printer the job goes to (the running job's, else the one the
  // next job would use); "PDF" for PDF output; empty when there is no printer.
  std::string device_name() const;
  // Copies the queue prints of each job; at least 1. PDF output writes one copy.
  int copy_count() const;
  bool set_copy_count(int copies);

  // ---- units and resolution

  void set_drawing_unit(DrawingUnit unit);
  DrawingUnit drawing_unit() const;
  // Resolution of the running job's device pixels, or of the next job's.
  int dpi_x() const;
  int dpi_y() const;
  // The print quality of the job's printer in dpi: the queue's resolution, the
  // PDF resolution for PDF output; -1 when it cannot be read.
  int print_quality() const;
  // Length conversion between the drawing unit and device pixels: mode 1
  // printer units to pixels along x, 2 along y, 3 pixels to printer units along
  // x, 4 along y; any other mode returns the value. Rounds half away from zero
  // and converts any int32 value in one step (no 16-bit pieces needed); results
  // beyond the int32 range saturate.
  int convert_units(int value, int mode) const;
  // The paper of the running job in device pixels (0 outside a job).
  int page_width_pixels() const;
  int page_height_pixels() const;

  // ---- drawing

  // The canvas of the current page, mapped in the drawing unit with (0, 0) at
  // the paper's top-left corner. It lives as long as the printer; outside a job
  // its drawing calls do nothing (measuring still works at the printer's dpi).
  gdi::Canvas& canvas();

  // What went wrong last, for logs; empty after a success.
  const std::string& last_error() const;
  // Why the last end_job() failed; none after one that printed.
  JobFailure last_job_failure() const;
  // Why the last start_job() failed; none after one that started.
  StartFailure last_start_failure() const;
  // The printer a job was to go to: the running job's, the one the next job would use,
  // else the last one this printer knew (the default printer that has since gone);
  // empty when none ever was. For messages: the printer may no longer exist.
  std::string intended_printer() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace kv::printing
