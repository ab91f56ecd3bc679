// CDrawEngine: one draw engine object. It keeps a view (the photo and a
// transparent overlay layer over it) and a 256 x 256 graph canvas, retains
// what is drawn on them, and renders with Cairo.
//
// The operations are defined by family, one file each: the view and its
// layer (view_layer.cpp), overlays (overlays.cpp), the selection boundary
// (selection_boundary.cpp), the lines (lines.cpp), the graph (graph.cpp),
// saving (saving.cpp), the notice thread (notice_thread.cpp); the object's
// identity and lifetime are in draw_engine_object.cpp.
//
// Threads: every operation takes m_lock, the engine's one lock, for its whole
// work; the notice thread takes it to redraw the boundary and lets it go
// before it calls the mask callback.
#pragma once

#include <cairo.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "contracts/draw_engine.h"
#include "engine/cairo_status.h"
#include "engine/geometry.h"
#include "platform/com/com_object.h"

namespace drawengine {

// Owns one cairo surface.
struct SurfaceDeleter {
  void operator()(cairo_surface_t *surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Cairo keeps the first failure of a surface for good, and draws nothing more
// on it. An image surface that failed while drawing still holds its pixels:
// it is replaced by a copy of them. E_OUTOFMEMORY when no copy can be made.
HRESULT Revive(Surface &surface);

// Owns one cairo scaled font.
struct ScaledFontDeleter {
  void operator()(cairo_scaled_font_t *font) const { cairo_scaled_font_destroy(font); }
};
using ScaledFont = std::unique_ptr<cairo_scaled_font_t, ScaledFontDeleter>;

// A run of consecutive points of a line, drawn as one path when it reaches
// into the part of the layer being rendered. Runs share their end points.
struct LineRun {
  std::size_t first, last;  // indexes of the points, inclusive
  double startLength;       // length of the line before `first`, for the dash phase
  Rect bounds;
};

// The result of an operation's body, which may allocate: exhausted memory answers
// E_OUTOFMEMORY, and no exception leaves the engine for its caller.
template <class Body>
HRESULT HResultOf(Body &&body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// Engine objects alive in the process (DllCanUnloadNow).
extern std::atomic<long> g_liveObjects;

class CDrawEngine final : public ComObject<CDrawEngine, IDrawEngine, IID_IDrawEngine> {
 public:
  static constexpr int kGraphSize = 256;
  static constexpr int kArrowLength = 32;
  static constexpr double kLabelSize = 13;

  CDrawEngine();  // reference count 1

  DRAW_ENGINE_DECLARE_USED_SLOTS

 private:
  friend ComObject;
  ~CDrawEngine();
  // Stops the notice thread before the object goes; released from inside a
  // notice, the notice thread deletes the object once the callback returned.
  void LastRelease();

  // ---- retained overlays (overlays.cpp) ----
  enum class CursorKind { kBrush, kRedEye, kSpotRemoval };
  struct Cursor {
    CursorKind kind = CursorKind::kBrush;
    int x = 0, y = 0, outerRadius = 0, innerRadius = 0, lineWidth = 1;
    Color color;
    bool square = false, crosshair = false;
    std::string label;  // UTF-8; empty for none
    // The label drawn once, reused while the cursor moves, with the
    // position of its top-left pixel.
    std::shared_ptr<cairo_surface_t> labelImage;
    std::int64_t labelLeft = 0, labelTop = 0;
    Rect bounds;
  };
  struct Ellipse {
    int x, y, width, height, lineWidth;
    bool dashed;
    Rect bounds;
  };
  struct SpotEllipse {
    double centerX, centerY, radiusX, radiusY;
    Color color;
    int lineWidth;
    bool filled, centerHandle;
    Rect bounds;
  };
  struct Arrow {
    int tipX, tipY, angle;
    Color color;
    Rect bounds;
  };
  // Shapes of one kind kept until HideAllPoints, any number of them. Each is
  // drawn once, as it comes, into an image of the kind's own at the layer's
  // size, which rendering the layer paints: so a new shape costs its own
  // drawing, however many are kept.
  template <class Shape>
  struct KeptShapes {
    std::vector<Shape> shapes;
    Surface image;  // null until needed, and after the layer changed size
    Rect bounds;    // of every shape kept
    Rect stale;     // part of the image to draw again from `shapes`
  };

  // ---- the selection boundary (selection_boundary.cpp) ----
  // Boundary points in view pixels, sorted by row then column, each drawn as
  // a square of `cell` pixels.
  struct Boundary {
    std::vector<MaskPoint> points;
    int cell = 1;
    double zoom = 0;
    int viewX = 0, viewY = 0;
    Rect bounds;
  };
  // What the last computing UpdateSelectionMask was asked, so that a second
  // pass with the same arguments copies its points instead of computing.
  struct MaskQuery {
    IImageBuffer *mask;
    double zoom;
    MaskROI region, roi;
    int viewX, viewY, width, height;
    bool invert;
    bool operator==(const MaskQuery &other) const;
  };

  // ---- the lines (lines.cpp) ----
  struct IrregularLine {
    std::vector<LinePoint> points;  // image pixels
    std::vector<BYTE> flags;        // bit 0 anchor, bit 1 starts a stroke
    double zoom = 1;
    std::vector<LineRun> runs;  // in view pixels
    Rect bounds;
  };
  struct LineStyle {
    bool dashed = true;
    Color color{1, 1, 1, 1};
    bool closed = false;
  };
  struct ZigzagLine {
    std::vector<LinePoint> vertices;  // view pixels
    Color color;
    std::vector<LineRun> runs;
    Rect bounds;
  };

  // ---- the graph (graph.cpp) ----
  struct Graph {
    Surface canvas;
    Color bars{0.78, 0.78, 0.78, 1};
    Color background{0.12, 0.12, 0.12, 1};
    Color curve{1, 0.85, 0.2, 1};
    int component = 0;  // 0 all channels, 1 red, 2 green, 3 blue
    std::vector<int> red, green, blue;
    int peak = 0;
    bool grid = false;
    std::vector<int> curvePoints;  // 256 (x, y) pairs, or empty
    bool drawn = false;            // the canvas shows all of the above
  };

  // view_layer.cpp
  bool HasLayer() const { return static_cast<bool>(m_layer); }
  Rect LayerRect() const { return {0, 0, m_width, m_height}; }
  // Clears `damage` of the layer and draws again everything that reaches
  // into it, with what an earlier render failed to draw. A failure (cairo's
  // status after drawing) is answered, and that part is drawn by the next
  // render: what the engine retains stays the truth.
  HRESULT RenderLayer(Rect damage);
  void ForgetLayerContents();

  // overlays.cpp
  // Draws what lies over the lines: the ellipse, the kept shapes, the cursor.
  HRESULT DrawOverlays(cairo_t *cr, const Rect &damage);
  static void DrawShape(cairo_t *cr, const SpotEllipse &spot);
  static void DrawShape(cairo_t *cr, const Arrow &arrow);
  // Adds a shape to its kind, drawn at once; a failure keeps nothing.
  template <class Shape>
  HRESULT Keep(KeptShapes<Shape> &kept, const Shape &shape);
  // Makes the image of the kind current, drawing its stale part again.
  template <class Shape>
  HRESULT RefreshKept(KeptShapes<Shape> &kept);
  // Drops every kept shape, returning the part of the layer they covered.
  template <class Shape>
  static Rect ForgetKept(KeptShapes<Shape> &kept) {
    const Rect covered = kept.bounds;
    kept = KeptShapes<Shape>{};
    return covered;
  }
  HRESULT SetCursor(std::optional<Cursor> cursor);
  // Replaces the cursor, under the engine's lock; E_UNEXPECTED without a layer.
  HRESULT ShowCursor(Cursor cursor);
  static Cursor RoundCursor(CursorKind kind, int x, int y, int radius, int flags);
  // Sets the cursor's label image and bounds.
  HRESULT PrepareCursor(Cursor &cursor) const;

  // selection_boundary.cpp
  HRESULT ComputeBoundary(const MaskQuery &query, std::vector<MaskPoint> *points) const;
  void ApplyPendingBoundary();  // notice thread, lock held
  void DrawBoundary(const Rect &damage);

  // lines.cpp
  void DrawLines(cairo_t *cr, const Rect &damage) const;
  static void UpdateRunsAndBounds(IrregularLine &line, bool closed);
  HRESULT ReplaceIrregularLine(IrregularLine line);
  static std::vector<LineRun> MakeRuns(const std::vector<std::pair<double, double>> &at,
                                       const std::vector<bool> &starts, bool closed, double margin);

  // graph.cpp
  // Draws the whole canvas from what the graph retains; a failure leaves the
  // canvas to be drawn again before it is saved.
  HRESULT RenderGraph();

  // saving.cpp
  // A copy of the graph, or of the photo with the layer over it.
  HRESULT ComposePicture(bool graph, Surface *picture);

  // notice_thread.cpp
  void PostMaskUpdate(std::unique_lock<std::mutex> &lock);
  void NoticeLoop();
  // Stops the notice thread and joins it; on a notice thread (this engine's
  // or another's) it leaves the object to its own thread to delete and
  // returns false.
  bool StopNoticeThread();
  // Lists the engine for the fork handlers while it lives.
  class ForkWatch {
   public:
    explicit ForkWatch(CDrawEngine *engine);
    ~ForkWatch();
    ForkWatch(const ForkWatch &) = delete;
    ForkWatch &operator=(const ForkWatch &) = delete;

   private:
    static void BeforeFork();
    static void AfterForkInParent();
    static void AfterForkInChild();
    CDrawEngine *m_engine;
  };
  // In a child made by fork(): forgets the parent's notice thread and its
  // waiters; true when the parent had left the object to that thread to delete.
  bool MakeInertAfterFork();

  mutable std::mutex m_lock;

  // The view.
  int m_width = 0;
  int m_height = 0;
  Surface m_photo;
  Surface m_layer;

  std::optional<Cursor> m_cursor;
  std::optional<Ellipse> m_ellipse;
  KeptShapes<SpotEllipse> m_spotEllipses;  // under the arrows
  KeptShapes<Arrow> m_arrows;
  Rect m_unrendered;       // of the layer, left by a render that failed
  ScaledFont m_labelFont;  // cursor labels: measured and drawn with it

  Boundary m_boundary;
  std::optional<MaskQuery> m_lastQuery;
  std::shared_ptr<const std::vector<MaskPoint>> m_lastPoints;
  std::optional<Boundary> m_pendingBoundary;
  int m_antPhase = 0;

  IrregularLine m_line;
  LineStyle m_lineStyle;
  ZigzagLine m_zigzag;

  Graph m_graph;

  // The notice thread and the mask callback.
  std::thread m_noticeThread;
  std::condition_variable m_wake;       // an update is pending, or stop
  std::condition_variable m_callEnded;  // a callback call returned
  bool m_stop = false;
  bool m_deleteWhenNoticeThreadEnds = false;
  int m_lastSequence = 0;       // of the last update
  int m_deliveredSequence = 0;  // of the last update the thread handled
  PFN_MASK_UPDATED_CB m_callback = nullptr;
  void *m_callbackContext = nullptr;
  std::uint64_t m_callsStarted = 0;
  std::uint64_t m_callsEnded = 0;

  // Last, so that it is destroyed first: the fork handlers never see an
  // engine whose members are going.
  ForkWatch m_forkWatch{this};
};

}  // namespace drawengine
