// Stretches an image down to a fitted size row by row as it is decoded, with
// the filter of GDI+'s own stretch (pixman's bilinear filter under
// libgdiplus): each output pixel interpolates the four source pixels around
// the point that its centre maps to, weights in steps of 1/128, colours
// premultiplied by alpha. Only the two source rows that an output row reads
// are needed; the others are never converted, and the full image is never
// kept.
#pragma once

#include <cstdint>
#include <vector>

class BilinearFit {
 public:
  // The output, fitWidth x fitHeight straight (not premultiplied) ARGB
  // pixels, goes to pixels, rows stride bytes apart.
  BilinearFit(int sourceWidth, int sourceHeight, int fitWidth, int fitHeight, unsigned char *pixels,
              int stride);

  // Whether source row y is read at all.
  bool Wants(int y) const { return m_wanted[static_cast<std::size_t>(y)]; }
  // Source row y, sourceWidth pixels as blue, green, red, alpha; rows come
  // from the top, each one that Wants.
  void AddRow(int y, const std::uint32_t *row);

 private:
  struct Tap {
    int first;   // the source pixel before the point
    int second;  // the one after it (the same at the last pixel)
    int weight;  // the second's weight, 0 to 128
  };
  static std::vector<Tap> Taps(int source, int fitted);
  void WriteRow(const Tap &tap, const std::uint32_t *top, const std::uint32_t *bottom);

  int m_sourceWidth;
  unsigned char *m_pixels;
  int m_stride;
  std::vector<Tap> m_columns;
  std::vector<Tap> m_rows;
  std::vector<bool> m_wanted;
  std::size_t m_nextRow = 0;             // the next output row to write
  std::vector<std::uint32_t> m_held;     // the last row added, premultiplied
  std::vector<std::uint32_t> m_current;  // the row being added, premultiplied
};
