// Shrinking decoded rows to the fitted size with GDI+'s bilinear filter.
#include "imaging/bilinear_fit.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint32_t Premultiplied(std::uint32_t pixel) {
  const std::uint32_t alpha = pixel >> 24;
  if (alpha == 0xFF) return pixel;
  const auto scale = [alpha](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
  return alpha << 24 | scale(pixel >> 16 & 0xFF) << 16 | scale(pixel >> 8 & 0xFF) << 8 |
         scale(pixel & 0xFF);
}

// One channel of four premultiplied pixels, weights out of 256 x 256.
std::uint32_t Blend(std::uint32_t topLeft, std::uint32_t topRight, std::uint32_t bottomLeft,
                    std::uint32_t bottomRight, int shift, std::uint32_t wx, std::uint32_t wy) {
  const std::uint32_t tl = topLeft >> shift & 0xFF, tr = topRight >> shift & 0xFF;
  const std::uint32_t bl = bottomLeft >> shift & 0xFF, br = bottomRight >> shift & 0xFF;
  const std::uint32_t sum =
      tl * (256 - wx) * (256 - wy) + tr * wx * (256 - wy) + bl * (256 - wx) * wy + br * wx * wy;
  return sum >> 16;
}

}  // namespace

BilinearFit::BilinearFit(int sourceWidth, int sourceHeight, int fitWidth, int fitHeight,
                         unsigned char *pixels, int stride)
    : m_sourceWidth(sourceWidth),
      m_pixels(pixels),
      m_stride(stride),
      m_columns(Taps(sourceWidth, fitWidth)),
      m_rows(Taps(sourceHeight, fitHeight)),
      m_wanted(static_cast<std::size_t>(sourceHeight), false),
      m_held(static_cast<std::size_t>(sourceWidth)),
      m_current(static_cast<std::size_t>(sourceWidth)) {
  for (const Tap &tap : m_rows) {
    m_wanted[static_cast<std::size_t>(tap.first)] = true;
    m_wanted[static_cast<std::size_t>(tap.second)] = true;
  }
}

// Output pixel i's centre maps to (i + 1/2) * source / fitted - 1/2 in
// source pixels, clamped to the image. GDI+'s stretch works it out in 16.16
// fixed point: the scale rounded to it, each centre's product rounded, and an
// offset that makes the middle of the fitted span map exactly onto the middle
// of the source. The weights are the 7 bits below the point; the taps are
// these points, not the exact ones, or a pixel next to a transparent one can
// take some of its neighbour that GDI+'s does not.
std::vector<BilinearFit::Tap> BilinearFit::Taps(int source, int fitted) {
  std::vector<Tap> taps(static_cast<std::size_t>(fitted));
  constexpr std::int64_t kHalf = 1 << 15;
  const std::int64_t step = std::llround(static_cast<double>(source) / fitted * (2 * kHalf));
  const std::int64_t offset = source * kHalf - (step * fitted + 1) / 2;
  for (int i = 0; i < fitted; ++i) {
    const std::int64_t point = (step * (2 * i + 1) + 1) / 2 + offset - kHalf;
    const std::int64_t clamped = std::max<std::int64_t>(point, 0);
    const int first = static_cast<int>(std::min<std::int64_t>(clamped >> 16, source - 1));
    const int weight = first == source - 1 ? 0 : static_cast<int>(clamped >> 9 & 0x7F);
    taps[static_cast<std::size_t>(i)] = {first, std::min(first + 1, source - 1), weight};
  }
  return taps;
}

void BilinearFit::AddRow(int y, const std::uint32_t *row) {
  std::transform(row, row + m_sourceWidth, m_current.begin(), Premultiplied);
  while (m_nextRow < m_rows.size() && m_rows[m_nextRow].second == y) {
    const Tap &tap = m_rows[m_nextRow];
    WriteRow(tap, tap.first == y ? m_current.data() : m_held.data(), m_current.data());
    ++m_nextRow;
  }
  m_current.swap(m_held);
}

void BilinearFit::WriteRow(const Tap &tap, const std::uint32_t *top, const std::uint32_t *bottom) {
  auto *out = reinterpret_cast<std::uint32_t *>(
      m_pixels + static_cast<std::ptrdiff_t>(m_stride) * static_cast<std::ptrdiff_t>(m_nextRow));
  const std::uint32_t wy = static_cast<std::uint32_t>(tap.weight) * 2;
  for (const Tap &column : m_columns) {
    const std::uint32_t wx = static_cast<std::uint32_t>(column.weight) * 2;
    const std::uint32_t tl = top[column.first], tr = top[column.second];
    const std::uint32_t bl = bottom[column.first], br = bottom[column.second];
    const std::uint32_t alpha = Blend(tl, tr, bl, br, 24, wx, wy);
    std::uint32_t pixel = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
      std::uint32_t channel = Blend(tl, tr, bl, br, shift, wx, wy);
      // Back to straight colour, as the pixels of the stretched bitmap are read.
      if (alpha != 0xFF)
        channel = alpha == 0 ? 0 : std::min<std::uint32_t>(255, channel * 255 / alpha);
      pixel |= channel << shift;
    }
    *out++ = pixel;
  }
}
