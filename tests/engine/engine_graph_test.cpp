// The graph canvas by pixels, and saving either canvas.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/engine_test_support.h"

namespace {

using GraphTest = EngineTest;

const BYTE kBars[4] = {0, 0, 255, 255};      // red, as blue, green, red, alpha
const BYTE kBackground[4] = {0, 0, 0, 255};  // black
constexpr std::uint32_t kBarColor = 0xFFFF0000;
constexpr std::uint32_t kBlack = 0xFF000000;

TEST_F(GraphTest, HistogramBarHeightIsItsCountOverThePeak) {
  ASSERT_EQ(engine->SetHistogramColor(kBars, kBackground), S_OK);
  int component = 1;  // the red channel alone, in the bar colour
  ASSERT_EQ(engine->SetColorComponent(1, &component), S_OK);
  std::vector<int> red(256, 0), green(256, 0), blue(256, 0);
  red[100] = 50;   // half the peak: 128 of 256 rows
  red[200] = 400;  // above the peak: the whole height
  ASSERT_EQ(engine->DrawHistogramGraphRGB(red.data(), green.data(), blue.data(), 256, 100), S_OK);
  Picture graph = Saved("graph");
  ASSERT_EQ(graph.width, 256);
  ASSERT_EQ(graph.height, 256);
  EXPECT_EQ(graph.at(100, 255), kBarColor);
  EXPECT_EQ(graph.at(100, 128), kBarColor);
  EXPECT_EQ(graph.at(100, 127), kBlack);
  EXPECT_EQ(graph.at(200, 0), kBarColor);
  EXPECT_EQ(graph.at(101, 255), kBlack);
  // A peak of 0 draws flat bars: nothing over the background.
  ASSERT_EQ(engine->DrawHistogramGraphRGB(red.data(), green.data(), blue.data(), 256, 0), S_OK);
  EXPECT_EQ(Saved("graph").at(100, 255), kBlack);
}

TEST_F(GraphTest, AllChannelsAddUp) {
  ASSERT_EQ(engine->SetHistogramColor(kBars, kBackground), S_OK);
  std::vector<int> red(64, 10), green(64, 10), blue(64, 0);
  // 64 bins, four pixels each; component 0: red and green added give yellow.
  ASSERT_EQ(engine->DrawHistogramGraphRGB(red.data(), green.data(), blue.data(), 64, 10), S_OK);
  EXPECT_EQ(Saved("graph").at(10, 10), 0xFFFFFF00u);
}

TEST_F(GraphTest, ToneCurveGridAndClean) {
  const BYTE white[4] = {255, 255, 255, 255};
  ASSERT_EQ(engine->SetHistogramColor(kBars, kBackground), S_OK);
  ASSERT_EQ(engine->SetToneCurveColor(white), S_OK);
  // A flat curve along row 200.
  std::vector<int> points;
  for (int i = 0; i < 256; ++i) points.insert(points.end(), {i, 200});
  ASSERT_EQ(engine->DrawToneCurve(points.data()), S_OK);
  ASSERT_EQ(engine->DrawTmpGraph(), S_OK);
  Picture graph = Saved("graph");
  EXPECT_EQ(graph.at(30, 200), 0xFFFFFFFFu);
  EXPECT_EQ(graph.at(30, 190), kBlack);
  EXPECT_NE(graph.at(64, 30), kBlack);    // the quarter grid
  EXPECT_NE(graph.at(100, 155), kBlack);  // the diagonal
  ASSERT_EQ(engine->CleanDrawGraph(), S_OK);
  graph = Saved("graph");
  for (std::uint32_t pixel : graph.pixels) ASSERT_EQ(pixel, kBlack);
  // Cleaned means forgotten: a new colour shows no curve again.
  ASSERT_EQ(engine->SetToneCurveColor(white), S_OK);
  EXPECT_EQ(Saved("graph").at(30, 200), kBlack);
}

TEST_F(GraphTest, ArgumentsItCannotUseAreRefused) {
  std::vector<int> bins(256, 0);
  int component = 4;
  EXPECT_EQ(engine->DrawHistogramGraphRGB(nullptr, bins.data(), bins.data(), 256, 1), E_POINTER);
  EXPECT_EQ(engine->DrawHistogramGraphRGB(bins.data(), bins.data(), bins.data(), 0, 1),
            E_INVALIDARG);
  EXPECT_EQ(engine->DrawToneCurve(nullptr), E_POINTER);
  EXPECT_EQ(engine->SetToneCurveColor(nullptr), E_POINTER);
  EXPECT_EQ(engine->SetHistogramColor(kBars, nullptr), E_POINTER);
  EXPECT_EQ(engine->SetColorComponent(1, &component), E_INVALIDARG);
  EXPECT_EQ(engine->SetColorComponent(1, nullptr), E_POINTER);
}

using SaveTest = EngineTest;

TEST_F(SaveTest, BothCanvasesRoundTrip) {
  MakeView(7, 5, 0xFF102030);
  ASSERT_EQ(engine->SetHistogramColor(kBars, kBackground), S_OK);
  Picture view = Saved("view");
  EXPECT_EQ(view.width, 7);
  EXPECT_EQ(view.height, 5);
  for (std::uint32_t pixel : view.pixels) ASSERT_EQ(pixel, 0xFF102030u);
  Picture graph = Saved("graph");
  EXPECT_EQ(graph.width, 256);
  for (std::uint32_t pixel : graph.pixels) ASSERT_EQ(pixel, kBlack);
  // A file that exists is replaced.
  ASSERT_EQ(engine->SaveGraphToImage(Wide(PathInTest("view.png")).c_str(), L"graph"), S_OK);
  EXPECT_EQ(ReadPng(PathInTest("view.png")).width, 256);
}

TEST_F(SaveTest, FailuresLeaveNoFileBehind) {
  MakeView(4, 4);
  const std::string folder = PathInTest("locked");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  struct Case {
    std::wstring path;
    const wchar_t *what;
    HRESULT expected;
  };
  const bool root = geteuid() == 0;  // root writes into a read-only folder
  ASSERT_EQ(chmod(folder.c_str(), root ? 0755 : 0555), 0);
  const Case cases[] = {
      {Wide(folder + "/a.png"), L"photo", E_INVALIDARG},
      {Wide(folder + "/a.png"), L"Graph", E_INVALIDARG},
      {L"", L"graph", E_INVALIDARG},
      {Wide(folder + "/missing/a.png"), L"graph", E_FAIL},
      {Wide(folder), L"graph", E_ACCESSDENIED},  // a folder is not a file
  };
  for (const Case &c : cases) {
    EXPECT_EQ(engine->SaveGraphToImage(c.path.c_str(), c.what), c.expected);
  }
  if (!root) {
    EXPECT_EQ(engine->SaveGraphToImage(Wide(folder + "/a.png").c_str(), L"view"), E_ACCESSDENIED);
  }
  EXPECT_EQ(engine->SaveGraphToImage(nullptr, L"view"), E_POINTER);
  EXPECT_EQ(engine->SaveGraphToImage(L"x.png", nullptr), E_POINTER);
  chmod(folder.c_str(), 0755);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // No temporary file beside the folder either.
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(PathInTest(""))) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"locked", "registry.reg"}));
}

}  // namespace
