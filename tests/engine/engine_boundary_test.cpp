// Selection boundary points from a mask image through the two-pass query,
// and TransformMaskPoints.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "host/host_image_buffer.h"
#include "tests/engine/engine_test_support.h"

namespace {

using Point = std::tuple<int, int, int>;  // x, y, value

// A width x height mask with `value` in the square [left, left + side) x
// [top, top + side), 0 elsewhere.
std::vector<char> SquareBytes(int width, int height, int left, int top, int side, BYTE value) {
  std::vector<char> bytes(static_cast<std::size_t>(width) * height, 0);
  for (int y = top; y < top + side; ++y) {
    for (int x = left; x < left + side; ++x) bytes[y * width + x] = static_cast<char>(value);
  }
  return bytes;
}

HostImageBuffer SquareMask(int width, int height, int left, int top, int side, BYTE value) {
  return HostImageBuffer(width, height, 1,
                         SquareBytes(width, height, left, top, side, value).data());
}

MaskROI Roi(int x, int y, int width, int height, float threshold = 0) {
  return {x, y, width, height, threshold};
}

// The outline of a square in view coordinates, as a set.
std::set<Point> Outline(int left, int top, int side, int value, int step = 1, int viewX = 0,
                        int viewY = 0) {
  std::set<Point> points;
  for (int i = 0; i < side; ++i) {
    for (auto [x, y] : {std::pair{left + i, top}, std::pair{left + i, top + side - 1},
                        std::pair{left, top + i}, std::pair{left + side - 1, top + i}}) {
      points.insert({viewX + x * step, viewY + y * step, value});
    }
  }
  return points;
}

class BoundaryTest : public EngineTest {
 protected:
  // The module's two passes: the count, then the points.
  std::vector<Point> Query(IImageBuffer *mask, double zoom, MaskROI region, MaskROI roi, int viewX,
                           int viewY, int width, int height, bool invert,
                           HRESULT *result = nullptr) {
    DWORD count = 0;
    HRESULT hr = engine->UpdateSelectionMask(nullptr, &count, mask, zoom, region, roi, viewX, viewY,
                                             width, height, invert);
    if (result != nullptr) *result = hr;
    std::vector<MaskPoint> records(count, MaskPoint{0, 0, 0});
    std::vector<Point> points;
    if (count == 0) return points;
    DWORD second = count;
    EXPECT_EQ(engine->UpdateSelectionMask(records.data(), &second, mask, zoom, region, roi, viewX,
                                          viewY, width, height, invert),
              S_OK);
    EXPECT_EQ(second, count);
    for (const MaskPoint &p : records) points.emplace_back(p.x, p.y, p.value);
    return points;
  }
  std::set<Point> QuerySet(IImageBuffer *mask, double zoom, MaskROI region, MaskROI roi,
                           int viewX = 0, int viewY = 0, bool invert = false) {
    std::vector<Point> points = Query(mask, zoom, region, roi, viewX, viewY, 20, 20, invert);
    return {points.begin(), points.end()};
  }
};

TEST_F(BoundaryTest, SquareGivesItsOutlineAndNothingInside) {
  HostImageBuffer mask = SquareMask(20, 20, 5, 6, 8, 200);
  std::vector<Point> points =
      Query(&mask, 1.0, Roi(0, 0, 20, 20), Roi(0, 0, 20, 20, 0.5f), 0, 0, 20, 20, false);
  EXPECT_EQ(std::set<Point>(points.begin(), points.end()), Outline(5, 6, 8, 200));
  EXPECT_EQ(points.size(), 28u);  // each point once
  EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), [](const Point &a, const Point &b) {
    return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
  }));
  EXPECT_EQ(mask.LockCount(), mask.UnlockCount());
}

TEST_F(BoundaryTest, RegionRoiThresholdInvertZoomAndViewPosition) {
  HostImageBuffer mask = SquareMask(20, 20, 5, 6, 8, 100);
  const MaskROI all = Roi(0, 0, 20, 20);
  // Only points inside region ∩ ROI: the square's left column rows 6..9.
  std::set<Point> left;
  for (int y = 6; y < 10; ++y) left.insert({5, y, 100});
  EXPECT_EQ(QuerySet(&mask, 1, Roi(0, 0, 6, 20), Roi(0, 0, 20, 10)), left);
  // Negative sizes reach back from x, y.
  EXPECT_EQ(QuerySet(&mask, 1, Roi(6, 20, -6, -20), Roi(20, 10, -20, -10)), left);
  // Above the threshold only: 100 is not above 0.5 of 255.
  EXPECT_TRUE(QuerySet(&mask, 1, all, Roi(0, 0, 20, 20, 0.5f)).empty());
  EXPECT_EQ(QuerySet(&mask, 1, all, Roi(0, 0, 20, 20, 0.39f)).size(), 28u);
  // Inverted: the selection is the rest, whose boundary is the image's edge
  // and the rim around the hole (without its corners, which touch the hole
  // only diagonally), valued 255 - byte.
  std::set<Point> inverted = QuerySet(&mask, 1, all, Roi(0, 0, 20, 20, 0.39f), 0, 0, true);
  std::set<Point> expected = Outline(0, 0, 20, 255);
  for (const Point &p : Outline(4, 5, 10, 255)) expected.insert(p);
  for (const Point &corner :
       {Point{4, 5, 255}, Point{13, 5, 255}, Point{4, 14, 255}, Point{13, 14, 255}}) {
    expected.erase(corner);
  }
  EXPECT_EQ(inverted, expected);
  // Zoom and view position: view = position + image * zoom.
  EXPECT_EQ(QuerySet(&mask, 2, all, all, 30, -4), Outline(5, 6, 8, 100, 2, 30, -4));
  // A region wholly outside the image gives nothing.
  EXPECT_TRUE(QuerySet(&mask, 1, Roi(40, 40, 5, 5), all).empty());
}

TEST_F(BoundaryTest, SelectedPixelsAtTheImageEdgeAreOnTheBoundary) {
  HostImageBuffer mask = SquareMask(4, 3, 0, 0, 3, 255);  // columns 0..2 of 3 rows
  std::vector<Point> points = Query(&mask, 1, Roi(0, 0, 4, 3), Roi(0, 0, 4, 3), 0, 0, 4, 3, false);
  EXPECT_EQ(points.size(), 8u);  // all but the middle (1, 1)
  EXPECT_EQ(std::count(points.begin(), points.end(), Point{1, 1, 255}), 0);
}

TEST_F(BoundaryTest, BothPassesGiveTheSamePointsEvenIfTheMaskChangesBetween) {
  HostImageBuffer mask = SquareMask(20, 20, 2, 2, 5, 255);
  const MaskROI all = Roi(0, 0, 20, 20);
  DWORD count = 0;
  ASSERT_EQ(engine->UpdateSelectionMask(nullptr, &count, &mask, 1, all, all, 0, 0, 20, 20, false),
            S_OK);
  ASSERT_EQ(count, 16u);
  std::vector<char> cleared(400, 0);
  mask.SetPixels(cleared.data());
  std::vector<MaskPoint> records(count);
  ASSERT_EQ(
      engine->UpdateSelectionMask(records.data(), &count, &mask, 1, all, all, 0, 0, 20, 20, false),
      S_OK);
  EXPECT_EQ(count, 16u);
  EXPECT_EQ(records[0].x, 2);
  EXPECT_EQ(records[0].y, 2);
  // A second pass with less room gets as many as fit.
  mask.SetPixels(SquareBytes(20, 20, 2, 2, 5, 255).data());
  count = 0;
  engine->UpdateSelectionMask(nullptr, &count, &mask, 1, all, all, 0, 0, 20, 20, false);
  DWORD room = 3;
  ASSERT_EQ(
      engine->UpdateSelectionMask(records.data(), &room, &mask, 1, all, all, 0, 0, 20, 20, false),
      S_OK);
  EXPECT_EQ(room, 3u);
}

TEST_F(BoundaryTest, MasksItCannotReadAreRefused) {
  const MaskROI all = Roi(0, 0, 20, 20);
  HostImageBuffer color(20, 20, 3, nullptr);
  HostImageBuffer small(10, 20, 1, nullptr);
  HostImageBuffer mask(20, 20, 1, nullptr);
  HostImageBuffer locked(20, 20, 1, nullptr);
  locked.SetLockBehaviour(HostImageBuffer::LockBehaviour::kFails);
  struct Case {
    IImageBuffer *mask;
    DWORD *count;
    double zoom;
    int width, height;
    HRESULT expected;
  };
  DWORD count = 7;
  const Case cases[] = {
      {&color, &count, 1, 20, 20, E_INVALIDARG},  // not one byte a pixel
      {&small, &count, 1, 20, 20, E_INVALIDARG},  // smaller than the size given
      {&mask, &count, 1, 20, 21, E_INVALIDARG},  {&mask, &count, 1, 0, 20, E_INVALIDARG},
      {&mask, &count, 0, 20, 20, E_INVALIDARG},  // zoom
      {&mask, &count, -1, 20, 20, E_INVALIDARG}, {nullptr, &count, 1, 20, 20, E_POINTER},
      {&mask, nullptr, 1, 20, 20, E_POINTER},    {&locked, &count, 1, 20, 20, E_FAIL},
  };
  for (const Case &c : cases) {
    count = 7;
    EXPECT_EQ(engine->UpdateSelectionMask(nullptr, c.count, c.mask, c.zoom, all, all, 0, 0, c.width,
                                          c.height, false),
              c.expected);
    if (c.count != nullptr) {
      EXPECT_EQ(count, 0u);  // a refusal reports no points
    }
  }
  EXPECT_EQ(small.LockCount(), small.UnlockCount());
  EXPECT_EQ(locked.UnlockCount(), 0);
}

TEST_F(BoundaryTest, HideAllPointsKeepsTheMarchingAnts) {
  MakeView(40, 40);
  HostImageBuffer mask = SquareMask(20, 20, 5, 5, 10, 255);
  const MaskROI all = Roi(0, 0, 20, 20);
  ASSERT_FALSE(Query(&mask, 2, all, all, 0, 0, 20, 20, false).empty());
  // The notice thread draws the boundary; wait for it through a notice.
  struct Seen {
    std::mutex lock;
    std::condition_variable changed;
    int last = 0;
  } seen;
  auto notice = [](void *context, int value) {
    auto *s = static_cast<Seen *>(context);
    std::lock_guard<std::mutex> lock(s->lock);
    s->last = value;
    s->changed.notify_all();
    return 0;
  };
  ASSERT_EQ(engine->SetUpdateMaskCB(notice, &seen), S_OK);
  ASSERT_FALSE(Query(&mask, 2, all, all, 0, 0, 20, 20, false).empty());
  {
    std::unique_lock<std::mutex> lock(seen.lock);
    ASSERT_TRUE(
        seen.changed.wait_for(lock, std::chrono::seconds(20), [&] { return seen.last >= 2; }));
  }
  engine->SetUpdateMaskCB(nullptr, nullptr);
  ASSERT_EQ(engine->DrawBrushCursor(20, 20, 4, 0, 1, 0xFFFF0000, 0, 0, L""), S_OK);
  ASSERT_EQ(engine->HideAllPoints(), S_OK);
  Picture view = Saved("view");
  // The square's top-left pixel (5, 5) is at view (10, 10), two pixels a side.
  const std::uint32_t ant = view.at(10, 10);
  EXPECT_TRUE(ant == 0xFF000000u || ant == 0xFFFFFFFFu) << std::hex << ant;
  EXPECT_EQ(view.at(20, 20), kPhoto);  // inside the square: no ants, no cursor
  EXPECT_EQ(view.at(24, 20), kPhoto);
}

TEST_F(BoundaryTest, TransformMaskPointsScalesSquares) {
  MaskPoint32 input[3] = {{10, 21, 5}, {-3, 4, 1}, {40000, 0, 1}};
  DWORD count = 0;
  ASSERT_EQ(engine->TransformMaskPoints(nullptr, &count, input, 3, 0.5, 0, 0, 100, 100), S_OK);
  EXPECT_EQ(count, 3u);  // 40000 * 0.5 fits a point record
  count = 0;
  ASSERT_EQ(engine->TransformMaskPoints(nullptr, &count, input, 3, 1.0, 0, 0, 100, 100), S_OK);
  EXPECT_EQ(count, 2u);  // 40000 does not fit a point record
  std::vector<MaskPoint> out(3);
  count = 3;
  ASSERT_EQ(engine->TransformMaskPoints(out.data(), &count, input, 3, 0.5, 0, 0, 100, 100), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(std::make_tuple(out[0].x, out[0].y, out[0].value), std::make_tuple(5, 10, 3));
  EXPECT_EQ(std::make_tuple(out[1].x, out[1].y, out[1].value), std::make_tuple(-2, 2, 1));
  EXPECT_EQ(engine->TransformMaskPoints(nullptr, nullptr, input, 3, 1, 0, 0, 0, 0), E_POINTER);
  EXPECT_EQ(engine->TransformMaskPoints(nullptr, &count, nullptr, 3, 1, 0, 0, 0, 0), E_POINTER);
  EXPECT_EQ(engine->TransformMaskPoints(nullptr, &count, input, 3, 0, 0, 0, 0, 0), E_INVALIDARG);
  EXPECT_EQ(engine->TransformMaskPoints(nullptr, &count, input, -1, 1, 0, 0, 0, 0), E_INVALIDARG);
}

}  // namespace
