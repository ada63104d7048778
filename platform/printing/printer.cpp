/*
 * Draws a print job into a temporary PDF, then hands that file to CUPS or renames it onto a chosen
 * path. start_job() creates the spool file and a QPrinter writing to it, and binds the canvas to
 * that device; drawing calls then pass a page gate that opens later pages on demand. end_job()
 * closes the device before submit() reads the finished file, while cancel_job() deletes it. The
 * shared state sits in Impl, where the selection outlives jobs and the canvas mapping follows the
 * drawing unit and the current resolution.
 */
#include "platform/printing/printer.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryFile>

#include <cups/cups.h>

#include "platform/printing/page_boxes.h"
#include "platform/printing/queries.h"
#include "platform/profile/profile.h"

namespace kv::printing {

DrawingUnit drawing_unit_from_code(int code) {
  return code == 0 ? DrawingUnit::device_dots : DrawingUnit::mm100;
}

namespace {

// Bounds for two sources of resolution: a PDF resolution outside them is refused, while one
// reported by a queue is replaced by kFallbackDpi.
constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 2400;

// The job's canvas. Every drawing call first asks the printer for a page, which
// opens the next page after a new_page() and refuses outside a job.
class PageCanvas : public gdi::PainterCanvas {
 public:
  using PageGate = bool (*)(void*);
  // Starts without a device; bind() attaches one for each job. The gate is a plain function with
  // an untyped owner, so this class needs no knowledge of Impl.
  PageCanvas(PageGate gate, void* owner) : PainterCanvas(static_cast<QPaintDevice*>(nullptr)), gate_(gate), owner_(owner) {}

  void bind(QPaintDevice* device) { set_device(device); }

  void clear() override { if (page()) PainterCanvas::clear(); }
  // A refused line still moves the current position, so a following line_to() starts from the
  // point the caller expects.
  void line_to(int x, int y) override {
    if (page()) PainterCanvas::line_to(x, y);
    else move_to(x, y);
  }
  void polyline(std::span<const gdi::Point> p) override { if (page()) PainterCanvas::polyline(p); }
  void polygon(std::span<const gdi::Point> p) override { if (page()) PainterCanvas::polygon(p); }
  void poly_bezier(std::span<const gdi::Point> p) override { if (page()) PainterCanvas::poly_bezier(p); }
  void rectangle(const gdi::Rect& r) override { if (page()) PainterCanvas::rectangle(r); }
  void round_rect(const gdi::Rect& r, int cw, int ch) override {
    if (page()) PainterCanvas::round_rect(r, cw, ch);
  }
  void ellipse(const gdi::Rect& r) override { if (page()) PainterCanvas::ellipse(r); }
  void fill_rect(const gdi::Rect& r) override { if (page()) PainterCanvas::fill_rect(r); }
  using PainterCanvas::fill_rect;
  void gradient_rect(int x, int y, int w, int h, int dir, gdi::Rgb c1, gdi::Rgb c2) override {
    if (page()) PainterCanvas::gradient_rect(x, y, w, h, dir, c1, c2);
  }
  void set_pixel(int x, int y, gdi::Rgb c) override { if (page()) PainterCanvas::set_pixel(x, y, c); }
  // Nothing is read back from the output, so this does not ask for a page: a query must not start
  // a new sheet.
  gdi::Rgb get_pixel(int, int) override { return gdi::kNoColour; }
  void text_out(int x, int y, std::string_view s) override { if (page()) PainterCanvas::text_out(x, y, s); }
  void draw_image(int x, int y, const QImage& img) override {
    if (page()) PainterCanvas::draw_image(x, y, img);
  }
  void stretch_image(const gdi::Rect& dest, const QImage& img, const gdi::Rect& src,
                     gdi::Rgb transparent) override {
    if (page()) PainterCanvas::stretch_image(dest, img, src, transparent);
  }

 private:
  // Not a plain test: it can open a pending page and raise the page count, so call it just before
  // something is drawn.
  bool page() { return gate_(owner_); }
  PageGate gate_;
  void* owner_;
};

// An invalid QPageSize is the refusal signal, which start_job() turns into
// StartFailure::invalid_paper.
QPageSize page_size_for(const JobSetup& s) {
  switch (s.paper) {
    case PaperKind::a3: return QPageSize(QPageSize::A3);
    case PaperKind::a4: return QPageSize(QPageSize::A4);
    case PaperKind::a5: return QPageSize(QPageSize::A5);
    case PaperKind::custom: break;
  }
  // Both limits are inclusive: a side of 10 passes and 9 fails. The JobSetup default of 0 is
  // refused too, so custom paper needs both sides set.
  if (s.width_mm10 < kMinPaperMm10 || s.width_mm10 > kMaxPaperMm10 ||
      s.height_mm10 < kMinPaperMm10 || s.height_mm10 > kMaxPaperMm10)
    return QPageSize();
  // ExactMatch keeps Qt from snapping to a standard size close by: 2101 x 2970 stays 210.1 x 297
  // mm instead of becoming A4.
  return QPageSize(QSizeF(s.width_mm10 / 10.0, s.height_mm10 / 10.0), QPageSize::Millimeter,
                   QString(), QPageSize::ExactMatch);
}

// The queue's media keyword for the paper: the standard name, or a custom size.
std::string media_for(const JobSetup& s) {
  switch (s.paper) {
    case PaperKind::a3: return "A3";
    case PaperKind::a4: return "A4";
    case PaperKind::a5: return "A5";
    case PaperKind::custom: break;
  }
  // %g drops trailing zeros, so 1000 x 500 gives "Custom.100x50mm". The accepted sides have at
  // most five significant digits, within the six that %g keeps.
  char buf[64];
  std::snprintf(buf, sizeof buf, "Custom.%gx%gmm", s.width_mm10 / 10.0, s.height_mm10 / 10.0);
  return buf;
}

}  // namespace

// The canvas stores this object's address as its gate owner, so an Impl must stay where it was
// built; Printer holds it by pointer and is not copyable.
struct Printer::Impl {
  // Selection
  std::string selected;  // queue name; empty = default printer
  // While set, it overrides the selected queue, whose name is kept. select_printer() clears it,
  // even when given an empty name.
  bool pdf = false;
  std::string pdf_path;
  int pdf_dpi = kFallbackDpi;
  int copies = 1;
  DrawingUnit unit = DrawingUnit::mm100;

  // Job
  bool running = false;
  // Cleared once a job has really started; a start_job() that fails leaves it as it was.
  bool was_cancelled = false;
  bool between_pages = false;  // new_page() ended the page; the next drawing opens one
  // Kept when the device closes, so page_count() can still answer for the last job.
  int pages = 0;
  int dpi = kFallbackDpi;
  std::string job_device;  // queue name of the running job
  std::string job_title;
  std::string job_media;
  JobSetup job_setup;
  bool job_landscape = false;
  // Declaration order counts here: members are destroyed in reverse, so the canvas goes before the
  // device it paints on, and the device before its file.
  std::unique_ptr<QTemporaryFile> spool;
  std::unique_ptr<QPrinter> device;
  PageCanvas canvas{&Impl::open_page, this};
  std::string error;
  JobFailure failure = JobFailure::none;
  StartFailure start_failure = StartFailure::none;
  // The last queue the target resolved to: when the default printer is removed, the
  // name a message gives.
  mutable std::string known_queue;

  // Qt's PDF writer refuses a new page once a write to its file failed (a full disk):
  // from then on nothing is drawn, and the job ends without reaching its output.
  bool output_failed = false;

  static bool open_page(void* self) { return static_cast<Impl*>(self)->ensure_page(); }

  // Decides whether a drawing call may go ahead. The first page is already open after start_job(),
  // so calls pass straight through with pages at 1; after new_page() the first call opens the
  // sheet and makes it 2, and further calls on that sheet pass through again.
  bool ensure_page() {
    if (!running || !device || output_failed) return false;
    if (!between_pages) return true;
    if (!canvas.new_page()) {
      // From here the first check above turns drawing calls away, so the page is not tried again,
      // and end_job() skips submit().
      output_failed = true;
      error = "cannot write the spool file " + spool->fileName().toStdString();
      return false;
    }
    between_pages = false;
    ++pages;
    return true;
  }

  // Reads the unit and current_dpi(), so set the running flag and the resolution first and call
  // this after changing them; otherwise coordinates keep the old scale.
  void apply_mapping() {
    gdi::Mapping m;
    m.unit = unit == DrawingUnit::device_dots ? gdi::MapUnit::pixel : gdi::MapUnit::mm100;
    m.dpi_x = m.dpi_y = current_dpi();
    canvas.set_mapping(m);
  }

  // The queue a job would go to now: the selected one, else the default.
  std::string target_queue() const {
    if (pdf) return std::string();
    std::string q = selected.empty() ? default_printer_name() : selected;
    // Const queries such as device_name() record the name as well, hence the mutable member. An
    // empty answer leaves the earlier name in place.
    if (!q.empty()) known_queue = q;
    return q;
  }

  int queue_dpi(const std::string& queue) const {
    const int q = printer_print_quality(queue);
    // A queue reporting 300 keeps 300; -1 or 4800 becomes 600, so the mapping gets a usable scale.
    return q >= kMinDpi && q <= kMaxDpi ? q : kFallbackDpi;
  }

  // The resolution the next job would use; asked of the queue once per selection.
  int idle_dpi = kFallbackDpi;
  // Caches the answer so that unit conversions between jobs need not ask the queue. It is also
  // refreshed when a job ends or is cancelled; apply_mapping() has to follow for the canvas to see
  // it.
  void refresh_idle_dpi() {
    if (pdf) {
      idle_dpi = pdf_dpi;
      return;
    }
    const std::string q = target_queue();
    idle_dpi = q.empty() ? kFallbackDpi : queue_dpi(q);
  }

  int current_dpi() const { return running ? dpi : idle_dpi; }

  // Ends the painting and lets go of the device; the spool file stays.
  void close_device() {
    // The order matters: painting ends while the device still exists, the canvas drops its
    // pointer, and then the device is destroyed.
    canvas.end_painting();
    canvas.bind(nullptr);
    device.reset();
    running = false;
    between_pages = false;
  }

  // Needs the device closed, since the PDF is not complete before painting ends. Each failing path
  // sets both the error text and the failure reason.
  bool submit() {
    const QString spool_name = spool->fileName();
    // Checked before anything leaves the spool, so a truncated document reaches neither the output
    // path nor the queue.
    if (!pdf_file_complete(spool_name)) {
      error = "the spool file " + spool_name.toStdString() + " was cut short";
      failure = JobFailure::output_not_written;
      return false;
    }
    if (job_setup.paper == PaperKind::custom) {
      // Tenths of a millimetre to points, with 254 tenths and 72 points to the inch: 1000 x 500
      // becomes about 283.46 x 141.73. The stored sides are portrait, so landscape swaps them to
      // match the turned page.
      double w = job_setup.width_mm10 * 72.0 / 254.0, h = job_setup.height_mm10 * 72.0 / 254.0;
      if (job_setup.landscape) std::swap(w, h);
      if (fit_page_boxes(spool_name, w, h) == BoxFit::not_written) {
        error = "cannot write the spool file " + spool_name.toStdString();
        failure = JobFailure::output_not_written;
        return false;
      }
    }
    if (pdf) {
      // rename() replaces the target in one step: a reader never sees half a file.
      const QByteArray from = QFile::encodeName(spool_name);
      const QByteArray to = QFile::encodeName(QString::fromStdString(pdf_path));
      // rename() cannot cross file systems, so this depends on the spool pattern that start_job()
      // derives from the target path in PDF mode.
      if (std::rename(from.constData(), to.constData()) != 0) {
        error = "cannot write " + pdf_path;
        failure = JobFailure::output_not_written;
        return false;
      }
      // The file now belongs to the output path, so the temporary file object must not try to
      // remove it. On the failing paths removal stays on and end_job() deletes the spool.
      spool->setAutoRemove(false);
      return true;
    }
    // Splits a name into queue and instance: "office/draft" gives "office" and "draft". Without a
    // slash the whole name is the queue and the instance stays empty.
    const auto slash = job_device.find('/');
    const std::string queue = job_device.substr(0, slash);
    const std::string instance =
        slash == std::string::npos ? std::string() : job_device.substr(slash + 1);
    int n = 0;
    cups_option_t* options = nullptr;
    // cupsPrintFile2() does not apply the options saved for a destination by itself, so they are
    // copied into the list. If the destination is not found, the job goes on with the options set
    // below.
    if (cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(),
                                             instance.empty() ? nullptr : instance.c_str())) {
      for (int i = 0; i < dest->num_options; ++i)
        n = cupsAddOption(dest->options[i].name, dest->options[i].value, n, &options);
      cupsFreeDests(1, dest);
    }
    // cupsAddOption() replaces an option of the same name, so adding the job's paper after the
    // saved options lets it win over the saved default.
    n = cupsAddOption("media", job_media.c_str(), n, &options);
    // The queue turns a custom media size into whole points, cut down; the page size
    // named in points to a thousandth keeps the paper as it is.
    if (job_setup.paper == PaperKind::custom) {
      // Written with a decimal point whatever the user's locale.
      const auto points = [](int mm10) {
        // The largest side, 50000, gives "14173.228", so the buffer is ample and the conversion
        // cannot run out of room. A side of 1000 gives "283.465".
        char digits[32];
        const auto r = std::to_chars(digits, digits + sizeof digits, mm10 * 72.0 / 254.0, std::chars_format::fixed, 3);
        return std::string(digits, r.ptr);
      };
      const std::string size = "Custom." + points(job_setup.width_mm10) + "x" + points(job_setup.height_mm10);
      n = cupsAddOption("PageSize", size.c_str(), n, &options);
    }
    n = cupsAddOption("orientation-requested", job_landscape ? "4" : "3", n, &options);
    if (copies > 1) n = cupsAddOption("copies", std::to_string(copies).c_str(), n, &options);
    const QByteArray file = QFile::encodeName(spool_name);
    // The document is sent to the server during this call, so the spool file may be deleted as
    // soon as submit() returns. The result is a positive job id, or 0 on failure.
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), file.constData(),
                                   job_title.c_str(), n, options);
    cupsFreeOptions(n, options);
    if (job <= 0) {
      // A server that is gone leaves the client's own status, with the errno text.
      const ipp_status_t status = cupsLastError();
      failure = status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL
                    ? JobFailure::server_unreachable
                    : JobFailure::queue_refused;
      const char* why = cupsLastErrorString();
      error = "the queue " + queue + " refused the job" + (why ? std::string(": ") + why : "");
      return false;
    }
    return true;
  }
};

// Sets the resolution and mapping up front, so measuring and unit conversion work before the first
// job.
Printer::Printer() : d_(std::make_unique<Impl>()) {
  d_->refresh_idle_dpi();
  d_->apply_mapping();
}

Printer::~Printer() {
  // An unfinished job is dropped, not printed; output needs an explicit end_job().
  if (d_->running) cancel_job();
}

bool Printer::select_printer(const std::string& name) {
  if (d_->running) {
    d_->error = "a job is running";
    return false;
  }
  // An empty name skips the check because the default printer is looked up when it is needed, so a
  // default that is missing now is no error yet.
  if (!name.empty() && !printer_exists(name)) {
    d_->error = "no printer named " + name;
    return false;
  }
  d_->selected = name;
  d_->pdf = false;
  d_->error.clear();
  d_->refresh_idle_dpi();
  d_->apply_mapping();
  return true;
}

bool Printer::select_pdf_output(const std::string& path, int dpi) {
  if (d_->running) {
    d_->error = "a job is running";
    return false;
  }
  // The path itself is not tried here; one that cannot be written shows up in start_job() or
  // end_job().
  if (path.empty() || dpi < kMinDpi || dpi > kMaxDpi) {
    d_->error = "no PDF path, or a resolution out of range";
    return false;
  }
  d_->pdf = true;
  d_->pdf_path = path;
  d_->pdf_dpi = dpi;
  d_->error.clear();
  d_->refresh_idle_dpi();
  d_->apply_mapping();
  return true;
}

// Checks the request and builds the spool and device in locals, so an early return leaves the job
// state alone and the locals clean up after themselves, temporary file included.
bool Printer::start_job(const JobSetup& setup) {
  Impl& d = *d_;
  d.start_failure = StartFailure::none;
  if (d.running) {
    d.error = "a job is already running";
    d.start_failure = StartFailure::job_running;
    return false;
  }
  const QPageSize size = page_size_for(setup);
  if (!size.isValid()) {
    d.error = "invalid paper size";
    d.start_failure = StartFailure::invalid_paper;
    return false;
  }
  std::string queue;
  int dpi = d.pdf_dpi;
  QString spool_pattern;
  if (d.pdf) {
    const QFileInfo target(QString::fromStdString(d.pdf_path));
    spool_pattern = QFile::decodeName(
        QByteArray::fromStdString(profile::temporary_pattern_beside(QFile::encodeName(target.absoluteFilePath()).toStdString())));
  } else {
    queue = d.target_queue();
    if (queue.empty() || !printer_exists(queue)) {
      d.error = queue.empty() ? "no default printer" : "no printer named " + queue;
      // no_printer means that no queue was ever resolved. If the default "office" was seen earlier
      // and has since been removed, the name is empty but known_queue is not, which gives
      // printer_gone.
      d.start_failure = queue.empty() && d.known_queue.empty() ? StartFailure::no_printer : StartFailure::printer_gone;
      return false;
    }
    dpi = d.queue_dpi(queue);
    spool_pattern = QDir(QDir::tempPath()).filePath("korvell-job-XXXXXX.pdf");
  }

  auto spool = std::make_unique<QTemporaryFile>(spool_pattern);
  // Opening creates the file and settles its unique name, which fileName() returns below. Closing
  // it leaves the file on disk.
  if (!spool->open()) {
    d.error = "cannot create the spool file " + spool_pattern.toStdString();
    d.start_failure = StartFailure::output_failed;
    return false;
  }
  spool->close();  // the PDF writer opens it by name

  auto device = std::make_unique<QPrinter>(QPrinter::HighResolution);
  device->setOutputFormat(QPrinter::PdfFormat);
  device->setOutputFileName(spool->fileName());
  device->setResolution(dpi);
  // Together with the zero margins below, this puts the origin at the corner of the paper instead
  // of the corner of a printable area.
  device->setFullPage(true);
  device->setDocName(QString::fromStdString(setup.title));
  device->setCreator(QStringLiteral("Korvell"));
  const QPageLayout layout(size, setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0));
  if (!device->setPageLayout(layout)) {
    d.error = "the output refused the paper";
    d.start_failure = StartFailure::invalid_paper;
    return false;
  }

  // From here the job state changes, so a later failure has to undo it, as the painter check below
  // does.
  d.device = std::move(device);
  d.spool = std::move(spool);
  // The device may settle on another resolution than the one asked for; its own value is used so
  // the mapping agrees with its pixels.
  d.dpi = d.device->resolution() > 0 ? d.device->resolution() : dpi;
  d.job_device = d.pdf ? std::string("PDF") : queue;
  d.job_title = setup.title;
  d.job_media = media_for(setup);
  d.job_landscape = setup.landscape;
  d.job_setup = setup;

  // A fresh drawing state for each job, as a new document context has.
  d.canvas.set_state(gdi::CanvasState{});
  d.canvas.clear_clip();
  d.canvas.bind(d.device.get());
  // Must come before apply_mapping(), which would otherwise scale by idle_dpi instead of the job's
  // dpi.
  d.running = true;
  d.apply_mapping();
  if (!d.canvas.painter()) {
    d.close_device();
    d.spool.reset();
    d.error = "the output could not be opened";
    d.start_failure = StartFailure::output_failed;
    return false;
  }
  d.was_cancelled = false;
  d.between_pages = false;
  d.output_failed = false;
  // Beginning to paint already opens the first page, so it is counted here and not in
  // ensure_page().
  d.pages = 1;
  d.error.clear();
  return true;
}

bool Printer::new_page() {
  Impl& d = *d_;
  if (!d.running) return false;
  // Two calls in a row right after start_job(): the first ends page 1, the second opens page 2,
  // raises the count to 2 and ends it undrawn.
  if (d.between_pages && !d.ensure_page()) return false;  // an empty sheet
  d.between_pages = true;
  return true;
}

bool Printer::end_job() {
  Impl& d = *d_;
  // A refused call tells no reason of the job before it.
  d.failure = JobFailure::none;
  if (!d.running) {
    d.error = "no job is running";
    return false;
  }
  // Finishes the PDF, so it has to precede submit(). The error and output_failed survive it and
  // are still read below.
  d.close_device();
  if (d.output_failed) d.failure = JobFailure::output_not_written;
  const bool ok = !d.output_failed && d.submit();
  // Deletes the spool file, unless submit() moved it onto the PDF path and switched removal off.
  d.spool.reset();
  if (ok) d.error.clear();
  // With the job over, the canvas goes back to the resolution of the next one, which may differ if
  // the default printer has changed.
  d.refresh_idle_dpi();
  d.apply_mapping();
  return ok;
}

void Printer::cancel_job() {
  Impl& d = *d_;
  if (!d.running) return;
  // The device lets go of the file before the spool object removes it.
  d.close_device();
  d.spool.reset();  // removes the file: nothing reaches the queue or the PDF path
  d.was_cancelled = true;
  d.refresh_idle_dpi();
  d.apply_mapping();
}

bool Printer::printing() const { return d_->running; }
bool Printer::cancelled() const { return d_->was_cancelled; }
int Printer::page_count() const { return d_->pages; }

std::string Printer::device_name() const {
  if (d_->running) return d_->job_device;
  // Tested before target_queue(), which returns an empty name in PDF mode.
  if (d_->pdf) return "PDF";
  return d_->target_queue();
}

int Printer::copy_count() const { return d_->copies; }

// Also accepted while a job runs: submit() reads the count when the job ends. A refused value
// leaves the old count.
bool Printer::set_copy_count(int copies) {
  if (copies < 1 || copies > 9999) return false;
  d_->copies = copies;
  return true;
}

void Printer::set_drawing_unit(DrawingUnit unit) {
  // Takes effect at once, even mid-job: coordinates passed from now on are read in the new unit.
  d_->unit = unit;
  d_->apply_mapping();
}

DrawingUnit Printer::drawing_unit() const { return d_->unit; }
int Printer::dpi_x() const { return d_->current_dpi(); }
int Printer::dpi_y() const { return d_->current_dpi(); }

int Printer::print_quality() const {
  if (d_->running) return d_->dpi;
  if (d_->pdf) return d_->pdf_dpi;
  // The queue's raw answer, without the fallback that dpi_x() goes through: for a queue that
  // reports nothing this gives -1 while dpi_x() gives 600.
  return printer_print_quality(d_->target_queue());
}

int Printer::convert_units(int value, int mode) const {
  // In device dots both sides are the same unit, so the value comes back whatever the mode. In
  // hundredths of a millimetre at 600 dpi, mode 1 turns 2540 (one inch) into 600.
  if (d_->unit == DrawingUnit::device_dots) return value;
  const int dpi = d_->current_dpi();
  return gdi::mm_to_device_units(value, mode, dpi, dpi);
}

int Printer::page_width_pixels() const { return d_->running ? d_->canvas.device_width() : 0; }
int Printer::page_height_pixels() const { return d_->running ? d_->canvas.device_height() : 0; }

gdi::Canvas& Printer::canvas() { return d_->canvas; }
const std::string& Printer::last_error() const { return d_->error; }
JobFailure Printer::last_job_failure() const { return d_->failure; }
StartFailure Printer::last_start_failure() const { return d_->start_failure; }

std::string Printer::intended_printer() const {
  // This call also updates known_queue when it finds a queue, so the fallback is the last name
  // that was resolved.
  const std::string now = device_name();
  return now.empty() ? d_->known_queue : now;
}

}  // namespace kv::printing
