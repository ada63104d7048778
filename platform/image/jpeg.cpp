// JPEG through libjpeg-turbo. Errors leave the library by longjmp; the functions
// that set the jump point hold no object with a destructor.

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>

#include <QPainter>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/image/image.h"
#include "platform/image/internal.h"

namespace kv::image {

using detail::fail;

namespace {

// pub must stay the first member: the library only holds a pointer to it, and the handlers cast
// that pointer back to ErrorManager to reach the jump point and the text.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit never returns. The text is formatted before the jump because
// the landing code destroys cinfo.
void on_error_exit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

// Warnings stay quiet, except a premature end of the data: a truncated file
// must fail rather than come out half grey.
void on_emit_message(j_common_ptr cinfo, int level) {
  // A negative level marks a warning; zero and above are trace messages, which are dropped here.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    // strncpy may leave the last byte unwritten; the terminator comes from the caller having
    // zeroed the whole ErrorManager.
    std::strncpy(e->message, "JPEG data truncated", sizeof e->message - 1);
    std::longjmp(e->jump, 1);
  }
}

void on_output_message(j_common_ptr) {}

enum class JpegStep { ok, damaged, too_large };

// Fills *out with RGB32 pixels. Every failure after setjmp ends in one jump to the cleanup branch,
// and err must arrive zeroed.
JpegStep decode(const unsigned char* data, std::size_t size, const Limits* limits, QImage* out,
            ErrorManager* err) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  // The handlers and the jump point are set up before jpeg_create_decompress, since that call can
  // already raise an error.
  cinfo.err = jpeg_std_error(&err->pub);
  err->pub.error_exit = on_error_exit;
  err->pub.emit_message = on_emit_message;
  err->pub.output_message = on_output_message;
  // Volatile because it is written after setjmp and read after the jump. It starts as damaged, so
  // a library error needs no assignment; only the size failures change it.
  volatile JpegStep result = JpegStep::damaged;
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return result;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = long(512) << 20;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // Runs between the header and jpeg_start_decompress, which allocates the decoder's working
  // buffers.
  if (!detail::within_limits(cinfo.image_width, cinfo.image_height, *limits)) {
    result = JpegStep::too_large;
    std::longjmp(err->jump, 1);
  }
  // libjpeg converts YCCK to CMYK but neither of them to RGB, so four-channel pictures are turned
  // into RGB in the loop below.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int w = int(cinfo.output_width), h = int(cinfo.output_height);
  if (cinfo.output_components != (cmyk ? 4 : 3) || !detail::within_limits(w, h, *limits))
    std::longjmp(err->jump, 1);
  *out = QImage(w, h, QImage::Format_RGB32);
  if (out->isNull()) {
    result = JpegStep::too_large;
    std::longjmp(err->jump, 1);
  }
  // Taken from the library's image pool, so the destroy call frees the row on success and after a
  // jump alike.
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               JDIMENSION(w) * JDIMENSION(cinfo.output_components), 1);
  // Adobe writes CMYK inverted; that is what nearly every CMYK JPEG holds.
  const bool inverted = cmyk && cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    // Read before jpeg_read_scanlines, which advances output_scanline.
    const int y = int(cinfo.output_scanline);
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) std::longjmp(err->jump, 1);
    auto* line = reinterpret_cast<QRgb*>(out->scanLine(y));
    const JSAMPLE* in = row[0];
    for (int x = 0; x < w; ++x) {
      if (cmyk) {
        int c = in[4 * x], m = in[4 * x + 1], yy = in[4 * x + 2], k = in[4 * x + 3];
        // Brings both conventions to 255 meaning no ink, so each colour is simply scaled by k.
        // Stored inverted, c = 200 and k = 128 give red 200 * 128 / 255 = 100; stored plainly, 55
        // and 127 become the same pair.
        if (!inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
        line[x] = qRgb(c * k / 255, m * k / 255, yy * k / 255);
      } else {
        line[x] = qRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
      }
    }
  }
  const int density = cinfo.density_unit;
  const int dx = cinfo.X_density, dy = cinfo.Y_density;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // Any other unit gives only an aspect ratio, so the image then keeps its default resolution.
  if (density == 1 && dx > 0 && dy > 0) {  // dots per inch
    set_dots_per_inch(*out, dx, dy);
  } else if (density == 2 && dx > 0 && dy > 0) {  // dots per centimetre
    // 118 dots per centimetre become 11800 per metre.
    out->setDotsPerMeterX(dx * 100);
    out->setDotsPerMeterY(dy * 100);
  }
  return JpegStep::ok;
}

// Starting with null and zero makes jpeg_mem_dest allocate the buffer with malloc; whoever owns
// the Sink must release it with free.
struct Sink {
  unsigned char* data = nullptr;
  unsigned long size = 0;
};

// grey: one channel of (306 R + 601 G + 117 B) / 1024, Huffman tables optimised.
bool encode(const QImage* img, int quality, int dpi_x, int dpi_y, Sink* sink, ErrorManager* err,
            bool grey = false) {
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err->pub);
  err->pub.error_exit = on_error_exit;
  err->pub.output_message = on_output_message;
  if (setjmp(err->jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &sink->data, &sink->size);
  cinfo.image_width = JDIMENSION(img->width());
  cinfo.image_height = JDIMENSION(img->height());
  const int channels = grey ? 1 : 3;
  cinfo.input_components = channels;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Needs in_color_space and overwrites the other parameters, so quality, Huffman and density
  // settings must follow it.
  jpeg_set_defaults(&cinfo);
  // Quality is clamped to 1..100, so 0 becomes 1 and 150 becomes 100. TRUE keeps the quantisation
  // tables within baseline range.
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  if (grey) cinfo.optimize_coding = TRUE;
  // The density fields hold 16 bits: 70000 would wrap to 4464. Outside the range the default
  // density stays.
  if (dpi_x > 0 && dpi_y > 0 && dpi_x <= 65535 && dpi_y <= 65535) {
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;
    cinfo.X_density = UINT16(dpi_x);
    cinfo.Y_density = UINT16(dpi_y);
  }
  jpeg_start_compress(&cinfo, TRUE);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               JDIMENSION(img->width()) * JDIMENSION(channels), 1);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Reading pixels as QRgb relies on a 32-bit image, which encode_jpeg_bytes provides.
    const auto* line = reinterpret_cast<const QRgb*>(img->constScanLine(int(cinfo.next_scanline)));
    if (grey) {
      for (int x = 0; x < img->width(); ++x) row[0][x] = JSAMPLE(grey_level(line[x]));
      jpeg_write_scanlines(&cinfo, row, 1);
      continue;
    }
    for (int x = 0; x < img->width(); ++x) {
      row[0][3 * x] = JSAMPLE(qRed(line[x]));
      row[0][3 * x + 1] = JSAMPLE(qGreen(line[x]));
      row[0][3 * x + 2] = JSAMPLE(qBlue(line[x]));
    }
    jpeg_write_scanlines(&cinfo, row, 1);
  }
  // Flushes the remaining output and stores the final buffer address and length in the sink, so
  // the sink is complete only after this call.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

Loaded decode_jpeg(std::string_view bytes, const Limits& limits) {
  if (bytes.size() < 4) return fail(Format::jpeg, Error::damaged, "JPEG too short");
  ErrorManager err;
  // Zeroing also leaves the message empty for failures that jump without setting a text, such as a
  // refused size.
  std::memset(&err, 0, sizeof err);
  QImage img;
  const JpegStep step = decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &limits,
                           &img, &err);
  if (step == JpegStep::too_large) return fail(Format::jpeg, Error::too_large, "JPEG too large");
  if (step != JpegStep::ok) return fail(Format::jpeg, Error::damaged, std::string("JPEG: ") + err.message);
  Loaded r;
  r.format = Format::jpeg;
  r.image = img;
  return r;
}

namespace {

// An empty result stands for both a null source and a failed encode.
std::string encode_jpeg_bytes(const QImage& src, int quality, int dpi_x, int dpi_y, bool grey) {
  if (src.isNull()) return {};
  // Transparent pixels are shown over white, as a JPEG has no alpha.
  QImage img(src.size(), QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.drawImage(0, 0, src);
  }
  ErrorManager err;
  std::memset(&err, 0, sizeof err);
  Sink sink;
  const bool ok = encode(&img, quality, dpi_x, dpi_y, &sink, &err, grey);
  std::string out;
  if (ok && sink.data) out.assign(reinterpret_cast<const char*>(sink.data), sink.size);
  // Runs whether or not encoding succeeded; the bytes have been copied into out by then.
  std::free(sink.data);
  return out;
}

}  // namespace

std::string encode_jpeg(const QImage& src, int quality, int dpi_x, int dpi_y) {
  return encode_jpeg_bytes(src, quality, dpi_x, dpi_y, false);
}

// Fixed at quality 100, so only the resolution is left to the caller.
std::string encode_grey_jpeg(const QImage& src, int dpi_x, int dpi_y) {
  return encode_jpeg_bytes(src, 100, dpi_x, dpi_y, true);
}

}  // namespace kv::image
