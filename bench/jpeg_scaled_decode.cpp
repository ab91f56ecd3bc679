// The floor of the image-loading benchmark: libjpeg-turbo alone reading a
// JPEG file and decoding it at the smallest scale n/8 that still covers the
// fitted size, into blue, green, red, alpha bytes, and nothing else (no
// resampling to the fitted size, no Python list).
//
//   jpeg_scaled_decode PATH MAX_WIDTH MAX_HEIGHT ROUNDS
//
// prints the seconds of each round, one a line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "imaging/libjpeg.h"

namespace {

double DecodeOnce(const char *path, int maxWidth, int maxHeight) {
  const auto start = std::chrono::steady_clock::now();
  std::FILE *file = std::fopen(path, "rb");
  if (file == nullptr) std::exit(1);
  std::fseek(file, 0, SEEK_END);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(file)));
  std::rewind(file);
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::exit(1);
  std::fclose(file);

  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);  // a fault ends the program: the file is ours
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  const JDIMENSION width = std::min<JDIMENSION>(cinfo.image_width, maxWidth);
  const JDIMENSION height = std::min<JDIMENSION>(cinfo.image_height, maxHeight);
  cinfo.out_color_space = JCS_EXT_BGRA;
  cinfo.scale_denom = 8;
  for (cinfo.scale_num = 1; cinfo.scale_num < 8; ++cinfo.scale_num) {
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_width >= width && cinfo.output_height >= height) break;
  }
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t{4} * cinfo.output_width;
  std::vector<unsigned char> pixels(stride * cinfo.output_height);
  std::vector<JSAMPROW> rows(cinfo.output_height);
  for (JDIMENSION y = 0; y < cinfo.output_height; ++y) rows[y] = pixels.data() + stride * y;
  while (cinfo.output_scanline < cinfo.output_height) {
    jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline,
                        cinfo.output_height - cinfo.output_scanline);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s PATH MAX_WIDTH MAX_HEIGHT ROUNDS\n", argv[0]);
    return 2;
  }
  const int maxWidth = std::atoi(argv[2]);
  const int maxHeight = std::atoi(argv[3]);
  for (int round = std::atoi(argv[4]); round > 0; --round)
    std::printf("%.6f\n", DecodeOnce(argv[1], maxWidth, maxHeight));
  return 0;
}
