// The view and the graph saved as PPM, against the same canvas saved as PNG.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/engine/engine_test_support.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000;

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The PPM that a picture read from PNG should give: its premultiplied colour.
std::string ExpectedPpm(const Picture &picture) {
  std::ostringstream out;
  out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
  for (std::uint32_t pixel : picture.pixels) {
    out << static_cast<char>(pixel >> 16) << static_cast<char>(pixel >> 8)
        << static_cast<char>(pixel);
  }
  return out.str();
}

using PpmTest = EngineTest;

TEST_F(PpmTest, MatchesThePngOfEachCanvas) {
  // Wide enough that the rows go out in several chunks, and not a multiple of
  // the four pixels converted together; half transparent,
  // with a cursor and its label on the layer.
  MakeView(1501, 90, 0x80402010);
  ASSERT_EQ(engine->DrawBrushCursor(700, 40, 20, 2, 3, kRed, 0, 1, L"Brush 40"), S_OK);
  for (const char *what : {"view", "graph"}) {
    SCOPED_TRACE(what);
    const Picture png = Saved(what);
    ASSERT_GT(png.width, 0);
    for (const char *name : {"saved.ppm", "SAVED.Ppm"}) {
      const std::string path = PathInTest(name);
      ASSERT_EQ(engine->SaveGraphToImage(Wide(path).c_str(), Wide(what).c_str()), S_OK);
      EXPECT_TRUE(ReadFile(path) == ExpectedPpm(png)) << name;
    }
  }
  // Any other name is a PNG.
  EXPECT_EQ(ReadPng(PathInTest("view.png")).width, 1501);
  ASSERT_EQ(engine->SaveGraphToImage(Wide(PathInTest("ppm")).c_str(), L"view"), S_OK);
  EXPECT_EQ(ReadPng(PathInTest("ppm")).width, 1501);
}

}  // namespace
