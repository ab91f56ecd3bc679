// libjpeg reports a fault by calling the error manager's error_exit, which
// must not return. Ours leaves with longjmp to the setjmp of the Try*
// function below that called into libjpeg. Those functions are written as C:
// nothing in their frames, nor in the libjpeg frames between, has a
// destructor, so the jump skips none. Everything that outlives a jump lives in
// the heap-held Session, and after a jump the session is only destroyed.
#include "imaging/scaled_jpeg_decoder.h"

#include <csetjmp>
#include <new>

#include "imaging/libjpeg.h"

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool warningsAreFaults;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

// Level -1 is a warning, which libjpeg gives for corrupt or truncated data
// that it would decode anyway with made-up pixels: treated as a fault, so
// that such data goes to the other decoder as before, unless no other
// decoder gives it right (ink). Other levels are trace messages.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && reinterpret_cast<ErrorManager *>(cinfo->err)->warningsAreFaults) {
    ErrorExit(cinfo);
  }
}

bool IsInk(const jpeg_decompress_struct &cinfo) {
  return (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) &&
         cinfo.num_components == 4;
}

// x * y / 255, rounded to the nearest, for bytes.
unsigned char Scaled(unsigned int x, unsigned int y) {
  const unsigned int product = x * y + 128;
  return static_cast<unsigned char>((product + (product >> 8)) >> 8);
}

// One row of count CMYK pixels, as stored with Adobe's polarity (each value
// 255 minus the ink), turned in place into blue, green, red, 255: a colour
// is what its ink and the black leave of the light.
void InkToBgra(unsigned char *pixels, JDIMENSION count) {
  for (JDIMENSION x = 0; x < count; ++x, pixels += 4) {
    const unsigned int cyan = pixels[0], magenta = pixels[1], yellow = pixels[2], black = pixels[3];
    pixels[0] = Scaled(yellow, black);
    pixels[1] = Scaled(magenta, black);
    pixels[2] = Scaled(cyan, black);
    pixels[3] = 255;
  }
}

void OutputMessage(j_common_ptr) {}

}  // namespace

struct ScaledJpegDecoder::Session {
  jpeg_decompress_struct cinfo;
  ErrorManager error;
  const unsigned char *data;
  std::size_t size;
  enum Stage { kNew, kHeaderRead, kStarted, kEnded } stage;  // kEnded: failed or read, destroy only
};

namespace {

bool TryReadHeader(jpeg_decompress_struct *cinfo, ErrorManager *error, const unsigned char *data,
                   std::size_t size) {
  if (setjmp(error->jump)) return false;
  cinfo->err = jpeg_std_error(&error->base);
  error->base.error_exit = ErrorExit;
  error->base.emit_message = EmitMessage;
  error->base.output_message = OutputMessage;
  error->warningsAreFaults = true;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  if (IsInk(*cinfo)) {
    error->warningsAreFaults = false;
    return true;
  }
  // What the other decoder does for the other colour spaces is left to it.
  return (cinfo->jpeg_color_space == JCS_YCbCr && cinfo->num_components == 3) ||
         (cinfo->jpeg_color_space == JCS_GRAYSCALE && cinfo->num_components == 1);
}

bool TryStart(jpeg_decompress_struct *cinfo, ErrorManager *error, int coverWidth, int coverHeight) {
  if (setjmp(error->jump)) return false;
  // libjpeg turns YCCK into CMYK itself; CMYK becomes colours row by row.
  cinfo->out_color_space = IsInk(*cinfo) ? JCS_CMYK : JCS_EXT_BGRA;
  cinfo->scale_denom = 8;
  bool covers = false;
  for (unsigned int num = 1; num <= 8 && !covers; ++num) {
    cinfo->scale_num = num;
    jpeg_calc_output_dimensions(cinfo);
    covers = cinfo->output_width >= static_cast<JDIMENSION>(coverWidth) &&
             cinfo->output_height >= static_cast<JDIMENSION>(coverHeight);
  }
  if (!covers) return false;
  jpeg_start_decompress(cinfo);
  return cinfo->output_components == 4;
}

bool TryReadPixels(jpeg_decompress_struct *cinfo, ErrorManager *error, unsigned char *pixels,
                   int stride) {
  if (setjmp(error->jump)) return false;
  const bool ink = IsInk(*cinfo);
  JSAMPROW rows[16];
  while (cinfo->output_scanline < cinfo->output_height) {
    JDIMENSION count = 0;
    for (; count < 16 && cinfo->output_scanline + count < cinfo->output_height; ++count) {
      rows[count] = pixels + static_cast<std::ptrdiff_t>(stride) * (cinfo->output_scanline + count);
    }
    const JDIMENSION read = jpeg_read_scanlines(cinfo, rows, count);
    for (JDIMENSION row = 0; ink && row < read; ++row) InkToBgra(rows[row], cinfo->output_width);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

ScaledJpegDecoder::ScaledJpegDecoder(const unsigned char *data, std::size_t size)
    : m_session(new (std::nothrow) Session{}) {
  if (!m_session) return;
  m_session->data = data;
  m_session->size = size;
}

ScaledJpegDecoder::~ScaledJpegDecoder() {
  // Safe in any state, a zeroed never-created one included.
  if (m_session) jpeg_destroy_decompress(&m_session->cinfo);
}

bool ScaledJpegDecoder::ReadHeader() {
  if (!m_session || m_session->stage != Session::kNew || m_session->size == 0) return false;
  const bool read =
      TryReadHeader(&m_session->cinfo, &m_session->error, m_session->data, m_session->size);
  m_session->stage = read ? Session::kHeaderRead : Session::kEnded;
  return read;
}

int ScaledJpegDecoder::ImageWidth() const {
  return m_session ? static_cast<int>(m_session->cinfo.image_width) : 0;
}

int ScaledJpegDecoder::ImageHeight() const {
  return m_session ? static_cast<int>(m_session->cinfo.image_height) : 0;
}

bool ScaledJpegDecoder::HoldsInk() const {
  return m_session && m_session->stage != Session::kNew && IsInk(m_session->cinfo);
}

bool ScaledJpegDecoder::Start(int coverWidth, int coverHeight, int *width, int *height) {
  if (!m_session || m_session->stage != Session::kHeaderRead || coverWidth <= 0 ||
      coverHeight <= 0) {
    return false;
  }
  const bool started = TryStart(&m_session->cinfo, &m_session->error, coverWidth, coverHeight);
  m_session->stage = started ? Session::kStarted : Session::kEnded;
  if (!started) return false;
  *width = static_cast<int>(m_session->cinfo.output_width);
  *height = static_cast<int>(m_session->cinfo.output_height);
  return true;
}

bool ScaledJpegDecoder::ReadPixels(unsigned char *pixels, int stride) {
  if (!m_session || m_session->stage != Session::kStarted || pixels == nullptr) return false;
  const bool read = TryReadPixels(&m_session->cinfo, &m_session->error, pixels, stride);
  m_session->stage = Session::kEnded;
  return read;
}
