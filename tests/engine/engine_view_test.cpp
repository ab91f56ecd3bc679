// The view: the photo, the layer, the retained overlays and the lines,
// checked by pixels of the saved view at known places.
#include <limits>
#include <vector>

#include "tests/engine/engine_test_support.h"

namespace {

using ViewTest = EngineTest;

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;

TEST_F(ViewTest, PhotoIsShownInEitherFormatAndCopied) {
  // GRAY: one byte a pixel, shown as grey.
  char gray[6] = {0, 10, 20, 30, 40, 50};
  ASSERT_EQ(engine->InitBuffer(gray, 6, 3, 2, const_cast<char *>("GRAY")), S_OK);
  gray[5] = 0;  // the engine keeps its own copy
  Picture view = Saved("view");
  ASSERT_EQ(view.width, 3);
  ASSERT_EQ(view.height, 2);
  EXPECT_EQ(view.at(2, 1), 0xFF323232u);
  // BGRA, rows from the top.
  char bgra[8] = {1, 2, 3, (char)255, 4, 5, 6, (char)255};
  ASSERT_EQ(engine->InitBuffer(bgra, 8, 1, 2, const_cast<char *>("BGRA")), S_OK);
  view = Saved("view");
  EXPECT_EQ(view.at(0, 0), 0xFF030201u);
  EXPECT_EQ(view.at(0, 1), 0xFF060504u);
}

TEST_F(ViewTest, UnusableBuffersAreRefused) {
  char data[16] = {};
  EXPECT_EQ(engine->InitBuffer(nullptr, 16, 2, 2, nullptr), E_POINTER);
  EXPECT_EQ(engine->InitBuffer(data, 15, 2, 2, nullptr), E_INVALIDARG);
  EXPECT_EQ(engine->InitBuffer(data, 16, 2, 2, const_cast<char *>("RGB")), E_INVALIDARG);
  EXPECT_EQ(engine->InitBuffer(data, 0, 0, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(engine->InitBuffer(data, 16, -2, -2, nullptr), E_INVALIDARG);
  // 65536 x 16384 x 4 overflows 32 bits to 0.
  EXPECT_EQ(engine->InitBuffer(data, 0, 65536, 16384, nullptr), E_INVALIDARG);
}

TEST_F(ViewTest, DrawingNeedsTheLayer) {
  EXPECT_EQ(engine->AllocateBuffer(), E_UNEXPECTED);  // no photo, no size
  char data[16] = {};
  ASSERT_EQ(engine->InitBuffer(data, 16, 2, 2, nullptr), S_OK);
  EXPECT_EQ(engine->DrawArrow(1, 1, 0, kRed), E_UNEXPECTED);
  EXPECT_EQ(engine->DrawBrushCursor(1, 1, 1, 0, 1, kRed, 0, 0, L""), E_UNEXPECTED);
  EXPECT_EQ(engine->HideAllPoints(), E_UNEXPECTED);
  ASSERT_EQ(engine->AllocateBuffer(), S_OK);
  EXPECT_EQ(engine->DrawArrow(1, 1, 0, kRed), S_OK);
  ASSERT_EQ(engine->ReleaseBuffer(), S_OK);
  EXPECT_EQ(engine->DrawArrow(1, 1, 0, kRed), E_UNEXPECTED);
  const std::wstring path = Wide(PathInTest("view.png"));
  EXPECT_EQ(engine->SaveGraphToImage(path.c_str(), L"view"), E_UNEXPECTED);
}

TEST_F(ViewTest, BrushCursorIsDrawnWhereAskedAndMovesWithoutATrace) {
  MakeView(100, 80);
  ASSERT_EQ(engine->DrawBrushCursor(40, 30, 10, 2, 3, kRed, 0, 1, L"Brush 20"), S_OK);
  Picture view = Saved("view");
  EXPECT_EQ(view.at(50, 30), kRed);  // on the outer circle
  EXPECT_EQ(view.at(40, 20), kRed);
  EXPECT_EQ(view.at(40, 30), kRed);    // the crosshair's centre
  EXPECT_EQ(view.at(44, 33), kPhoto);  // between the circles, off the crosshair
  ASSERT_EQ(engine->DrawBrushCursor(70, 50, 5, 0, 3, kGreen, 1, 0, L""), S_OK);
  view = Saved("view");
  EXPECT_EQ(view.at(50, 30), kPhoto);  // the old cursor is gone
  EXPECT_EQ(view.at(75, 50), kGreen);  // the square's right side
  EXPECT_EQ(view.at(75, 45), kGreen);  // and its corner
  EXPECT_EQ(view.at(70, 50), kPhoto);  // no crosshair
}

TEST_F(ViewTest, CursorLabelIsDrawnBesideTheCursor) {
  MakeView(120, 80);
  ASSERT_EQ(engine->DrawBrushCursor(20, 20, 8, 0, 1, kGreen, 0, 0, L"WWWW"), S_OK);
  Picture view = Saved("view");
  int labelled = 0;
  for (int y = 28; y < 60; ++y) {
    for (int x = 30; x < 120; ++x) labelled += view.at(x, y) == kGreen;
  }
  EXPECT_GT(labelled, 20);
  // A label too long for any picture is left out; the cursor is still drawn.
  const std::wstring endless(20000, L'W');
  ASSERT_EQ(engine->DrawBrushCursor(20, 20, 8, 0, 3, kRed, 0, 0, endless.c_str()), S_OK);
  view = Saved("view");
  EXPECT_EQ(view.at(28, 20), kRed);
  EXPECT_EQ(view.at(40, 35), kPhoto);
}

TEST_F(ViewTest, CursorArgumentsItCannotUseAreRefused) {
  MakeView(10, 10);
  EXPECT_EQ(engine->DrawBrushCursor(1, 1, -1, 0, 1, kRed, 0, 0, L""), E_INVALIDARG);
  EXPECT_EQ(engine->DrawBrushCursor(1, 1, 1, 0, -1, kRed, 0, 0, L""), E_INVALIDARG);
  EXPECT_EQ(engine->DrawBrushCursor(1, 1, 1, 0, 1, kRed, 2, 0, L""), E_INVALIDARG);
  EXPECT_EQ(engine->DrawBrushCursor(1 << 30, 1, 1, 0, 1, kRed, 0, 0, L""), E_INVALIDARG);
  EXPECT_EQ(engine->DrawRedEyeCursor(1, 1, -5, 0), E_INVALIDARG);
  EXPECT_EQ(engine->DrawEllipse(1, 1, 5, 5, 1, 3), E_INVALIDARG);
  EXPECT_EQ(engine->DrawSpotRemovalEllipse(1, 1, -1, 1, kRed, 1, false, false), E_INVALIDARG);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(engine->DrawSpotRemovalEllipse(nan, 1, 1, 1, kRed, 1, false, false), E_INVALIDARG);
  // A label may be null: none is drawn.
  EXPECT_EQ(engine->DrawBrushCursor(1, 1, 1, 0, 1, kRed, 0, 0, nullptr), S_OK);
}

TEST_F(ViewTest, ShapesAtKnownPlaces) {
  MakeView(200, 120);
  // A filled spot-removal ellipse: its centre has its colour.
  ASSERT_EQ(engine->DrawSpotRemovalEllipse(50, 50, 20, 12, kGreen, 2, true, false), S_OK);
  // An arrow pointing up (90 degrees counter-clockwise from right): the head
  // just below the tip and the shaft further down.
  ASSERT_EQ(engine->DrawArrow(150, 20, 90, kRed), S_OK);
  // A solid ellipse in the box (100, 80) .. (140, 110): white on its left end.
  ASSERT_EQ(engine->DrawEllipse(100, 80, 40, 30, 3, 1), S_OK);
  Picture view = Saved("view");
  EXPECT_EQ(view.at(50, 50), kGreen);
  EXPECT_EQ(view.at(50, 58), kGreen);
  EXPECT_EQ(view.at(150, 23), kRed);
  EXPECT_EQ(view.at(150, 45), kRed);
  EXPECT_EQ(view.at(150, 55), kPhoto);  // 32 pixels long, no more
  EXPECT_EQ(view.at(150, 17), kPhoto);  // nothing beyond the tip
  EXPECT_EQ(view.at(100, 95), 0xFFFFFFFFu);
  EXPECT_EQ(view.at(120, 95), kPhoto);
  // Style 0 removes the ellipse.
  ASSERT_EQ(engine->DrawEllipse(0, 0, 0, 0, 1, 0), S_OK);
  EXPECT_EQ(Saved("view").at(100, 95), kPhoto);
}

// Spot-removal ellipses lie under arrows whichever came last, and both stay
// where they are when a photo of another size comes.
TEST_F(ViewTest, KeptShapesKeepTheirStackingAndFollowTheLayer) {
  MakeView(120, 80);
  ASSERT_EQ(engine->DrawArrow(60, 40, 0, kRed), S_OK);  // the shaft along row 40
  ASSERT_EQ(engine->DrawSpotRemovalEllipse(45, 40, 20, 20, kGreen, 1, true, false), S_OK);
  auto expectShapes = [&](const char *when) {
    Picture view = Saved("view");
    EXPECT_EQ(view.at(40, 40), kRed) << when;
    EXPECT_EQ(view.at(45, 50), kGreen) << when;
    EXPECT_EQ(view.at(100, 10), kPhoto) << when;
  };
  expectShapes("drawn");
  std::vector<char> larger(160 * 100 * 4);
  for (std::size_t i = 0; i < larger.size(); ++i) {
    larger[i] = static_cast<char>(kPhoto >> (8 * (i % 4)));
  }
  ASSERT_EQ(engine->InitBuffer(larger.data(), static_cast<int>(larger.size()), 160, 100, nullptr),
            S_OK);
  ASSERT_EQ(engine->DrawArrow(150, 90, 0, kRed), S_OK);
  expectShapes("after the photo grew");
  EXPECT_EQ(Saved("view").at(140, 90), kRed);
}

TEST_F(ViewTest, HideAllPointsClearsOverlaysButNotLinesOrBoundary) {
  MakeView(100, 100);
  ASSERT_EQ(engine->DrawBrushCursor(20, 20, 6, 0, 3, kRed, 0, 0, L"x"), S_OK);
  ASSERT_EQ(engine->DrawArrow(60, 20, 0, kRed), S_OK);
  ASSERT_EQ(engine->DrawSpotRemovalEllipse(20, 60, 8, 8, kRed, 1, true, true), S_OK);
  ASSERT_EQ(engine->DrawEllipse(50, 50, 20, 20, 2, 2), S_OK);
  ZigzagVertex zigzag[2] = {{0, 10, 90, 0, 0, 0}, {0, 90, 90, 0, 0, 0}};
  const DWORD zigzagColor = kGreen;
  ASSERT_EQ(engine->drawZigzagLine(zigzag, 2, &zigzagColor), S_OK);
  ASSERT_EQ(engine->HideAllPoints(), S_OK);
  Picture view = Saved("view");
  for (int y = 0; y < 85; ++y) {
    for (int x = 0; x < 100; ++x) ASSERT_EQ(view.at(x, y), kPhoto) << x << "," << y;
  }
  EXPECT_EQ(view.at(50, 90), kGreen);
}

TEST_F(ViewTest, IrregularLineAtItsZoomWithHandlesAndStyle) {
  MakeView(100, 100);
  const BYTE blue[4] = {255, 0, 0, 255};
  ASSERT_EQ(engine->SetIrregularLineStyle(false, blue, false), S_OK);
  // Image pixels at zoom 2: (5, 10) - (40, 10) lies at view row 20 from x 10 to 80.
  LinePoint points[3] = {{5, 10}, {40, 10}, {40, 40}};
  BYTE flags[3] = {0, 0, 1};
  ASSERT_EQ(engine->UpdateIrregularLine(points, flags, 3, 2.0), S_OK);
  Picture view = Saved("view");
  EXPECT_EQ(view.at(40, 20), 0xFF0000FFu);
  EXPECT_EQ(view.at(80, 50), 0xFF0000FFu);
  EXPECT_EQ(view.at(78, 80), 0xFFFFFFFFu);  // the anchor's handle
  // New points keep the flags where they still apply.
  LinePoint moved[2] = {{5, 30}, {40, 30}};
  ASSERT_EQ(engine->UpdateIrregularLinePoints(moved, 2), S_OK);
  view = Saved("view");
  EXPECT_EQ(view.at(40, 20), kPhoto);
  EXPECT_EQ(view.at(40, 60), 0xFF0000FFu);
  EXPECT_EQ(view.at(78, 80), kPhoto);
  EXPECT_EQ(engine->UpdateIrregularLine(points, nullptr, 3, 1.0), E_POINTER);
  EXPECT_EQ(engine->UpdateIrregularLine(points, flags, 3, 0.0), E_INVALIDARG);
  EXPECT_EQ(engine->UpdateIrregularLinePoints(points, -1), E_INVALIDARG);
  EXPECT_EQ(engine->SetIrregularLineStyle(true, nullptr, false), E_POINTER);
}

TEST_F(ViewTest, ZigzagLineThroughItsVertices) {
  MakeView(100, 100);
  ZigzagVertex vertices[3] = {{0, 10, 10, 0, 0, 0}, {0, 50, 50, 0, 0, 0}, {0, 90, 10, 0, 0, 0}};
  const DWORD color = 0xFF927B1D;
  ASSERT_EQ(engine->drawZigzagLine(vertices, 3, &color), S_OK);
  Picture view = Saved("view");
  EXPECT_EQ(view.at(30, 30), color);
  EXPECT_EQ(view.at(70, 30), color);
  EXPECT_EQ(view.at(50, 20), kPhoto);
  EXPECT_EQ(engine->drawZigzagLine(vertices, 3, nullptr), E_POINTER);
  EXPECT_EQ(engine->drawZigzagLine(nullptr, 3, &color), E_POINTER);
  EXPECT_EQ(engine->drawZigzagLine(vertices, -1, &color), E_INVALIDARG);
}

}  // namespace
