// The PNG decoders side by side on one file, each decoding it to memory with
// no fit (every row, no resampling, no Python list), and the floor of our own
// reader, libdeflate inflating the image data alone. libpng, libspng and
// zlib are timed when the build found them.
//
//   png_decoders PATH ROUNDS
//
// prints one line a decoder: its label, a tab, the seconds of each round.
#include <libdeflate.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imaging/png_reader.h"

#ifdef HAVE_LIBPNG
#include <png.h>
#endif
#ifdef HAVE_SPNG
#include <spng.h>
#endif
#ifdef HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// The whole PNG file, read once by main before the first round. Every decoder works from these
// bytes, so no timing includes reading the disk.
std::vector<unsigned char> g_file;

// Ends the process with status 1 and does not return, so callers go on as if their check had
// passed and free nothing first.
void Fail(const char *what) {
  std::fprintf(stderr, "png_decoders: %s\n", what);
  std::exit(1);
}

// Each byte is widened to unsigned before its shift: a top byte of 128 or more shifted by 24 would
// overflow a signed int. The bytes 0, 0, 1, 44 give 300.
std::uint32_t BigEndian32(const unsigned char *bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The IDAT chunks' contents joined, and the size of the rows they inflate to.
std::vector<unsigned char> ImageData(std::size_t *inflatedSize) {
  std::vector<unsigned char> data;
  // Samples per pixel, indexed by PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6
  // RGBA. Types 1 and 5 do not exist and hold 0.
  const int channels[] = {1, 0, 3, 1, 2, 0, 4};
  // Starts after the 8-byte signature. A chunk takes 12 bytes besides its contents: length, type
  // and checksum.
  for (std::size_t at = 8; at + 12 <= g_file.size();) {
    const std::uint32_t length = BigEndian32(&g_file[at]);
    const unsigned char *type = &g_file[at + 4];
    if (std::memcmp(type, "IHDR", 4) == 0) {
      // Rows are padded to whole bytes and led by a filter byte. An RGB image 100 wide at depth 8
      // needs (2400 + 7) / 8 + 1 = 301 bytes a row; a grey one 10 wide at depth 1 needs 3.
      const std::uint64_t width = BigEndian32(type + 4), height = BigEndian32(type + 8);
      const int depth = type[12], colour = type[13];
      *inflatedSize =
          static_cast<std::size_t>(((width * channels[colour % 7] * depth + 7) / 8 + 1) * height);
    }
    if (std::memcmp(type, "IDAT", 4) == 0) data.insert(data.end(), type + 4, type + 4 + length);
    at += std::size_t{length} + 12;
  }
  return data;
}

class MemoryRows : public PngRowSink {
 public:
  explicit MemoryRows(int width, int height)
      : m_width(width), m_pixels(static_cast<std::size_t>(width) * height) {}
  // Accepting every row keeps the reader from skipping work that the other decoders do.
  bool Wants(int) const override { return true; }
  void Row(int y, const std::uint32_t *pixels) override {
    std::memcpy(&m_pixels[static_cast<std::size_t>(y) * m_width], pixels,
                static_cast<std::size_t>(m_width) * 4);
  }

 private:
  int m_width;
  std::vector<std::uint32_t> m_pixels;
};

void OurReader() {
  PngReader reader(g_file.data(), g_file.size());
  // The header must be read first: the sink is sized from the width and height it yields.
  if (reader.ReadHeader() != PngVerdict::kRead) Fail("our reader does not take the file");
  MemoryRows rows(reader.Width(), reader.Height());
  if (reader.ReadRows(rows) != PngVerdict::kRead) Fail("our reader failed");
}

void LibdeflateInflate() {
  std::size_t size = 0;
  const std::vector<unsigned char> data = ImageData(&size);
  std::vector<unsigned char> out(size);
  libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
  // With a null length pointer, libdeflate succeeds only if the output fills exactly `size` bytes,
  // so the size worked out by ImageData must be exact.
  if (libdeflate_zlib_decompress(decompressor, data.data(), data.size(), out.data(), size,
                                 nullptr) != LIBDEFLATE_SUCCESS) {
    Fail("libdeflate failed");
  }
  libdeflate_free_decompressor(decompressor);
}

#ifdef HAVE_ZLIB
void ZlibInflate() {
  std::size_t size = 0;
  std::vector<unsigned char> data = ImageData(&size);
  std::vector<unsigned char> out(size);
  // In and out: the room in the buffer before the call, the bytes written after it.
  uLongf length = size;
  if (uncompress(out.data(), &length, data.data(), data.size()) != Z_OK) Fail("zlib failed");
}
#endif

#ifdef HAVE_LIBPNG
// The read position in g_file, handed to libpng as its I/O pointer.
struct Source {
  std::size_t at;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t size) {
  auto *source = static_cast<Source *>(png_get_io_ptr(png));
  // png_error does not return; it jumps to the setjmp in Libpng, so the copy below never runs past
  // the file.
  if (source->at + size > g_file.size()) png_error(png, "past the end");
  std::memcpy(data, &g_file[source->at], size);
  source->at += size;
}

void Libpng() {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Source source{0};
  // Must be set before the first read, since libpng reports errors by jumping back here.
  if (setjmp(png_jmpbuf(png))) Fail("libpng failed");
  png_set_read_fn(png, &source, ReadFromMemory);
  png_read_info(png, info);
  // No transformation is requested, so rows keep the file's own sample format.
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  std::vector<unsigned char> pixels(rowBytes * height);
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, &pixels[rowBytes * y], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}
#endif

#ifdef HAVE_SPNG
void Libspng() {
  spng_ctx *context = spng_ctx_new(0);
  spng_set_png_buffer(context, g_file.data(), g_file.size());
  std::size_t size = 0;
  // SPNG_FMT_PNG also keeps the file's format, comparable with the libpng run.
  if (spng_decoded_image_size(context, SPNG_FMT_PNG, &size) != 0) Fail("libspng failed");
  std::vector<unsigned char> pixels(size);
  if (spng_decode_image(context, pixels.data(), size, SPNG_FMT_PNG, 0) != 0) Fail("libspng failed");
  spng_ctx_free(context);
}
#endif

struct Decoder {
  const char *label;
  void (*decode)();
};

// The order here is the order of the turns and of the printed lines.
const Decoder kDecoders[] = {
    {"our reader", OurReader},
    {"libdeflate, inflate alone (floor)", LibdeflateInflate},
#ifdef HAVE_LIBPNG
    {"libpng", Libpng},
#endif
#ifdef HAVE_SPNG
    {"libspng", Libspng},
#endif
#ifdef HAVE_ZLIB
    {"zlib, inflate alone", ZlibInflate},
#endif
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) Fail("usage: png_decoders PATH ROUNDS");
  std::FILE *file = std::fopen(argv[1], "rb");
  if (file == nullptr) Fail("cannot open the file");
  std::fseek(file, 0, SEEK_END);
  g_file.resize(static_cast<std::size_t>(std::ftell(file)));
  std::rewind(file);
  if (std::fread(g_file.data(), 1, g_file.size(), file) != g_file.size()) Fail("cannot read");
  std::fclose(file);
  const int rounds = std::atoi(argv[2]);
  // The decoders take turns, so that a change in the machine's load slows
  // them alike.
  std::vector<std::string> lines(sizeof kDecoders / sizeof kDecoders[0]);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      // The time covers the decoder's own setup, buffers and cleanup too.
      kDecoders[i].decode();
      const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
      lines[i] += " " + std::to_string(seconds.count());
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Each time was appended after a space; the + 1 drops the first, leaving the tab as the only
    // separator after the label.
    std::printf("%s\t%s\n", kDecoders[i].label, lines[i].c_str() + 1);
  }
  return 0;
}
