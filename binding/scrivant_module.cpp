// The extension module _Scrivant: its type records, its function table (from
// which the build also writes the proxy module Scrivant.py) and init_Scrivant.
#include <Python.h>

#include <new>

#include "binding/arg_numbers.h"
#include "binding/arg_pointers.h"
#include "binding/arg_strings.h"
#include "binding/function_table.h"
#include "binding/overload.h"
#include "binding/scrivant_function_table.h"
#include "binding/type_names.h"
#include "binding/wrapper.h"
#include "graphs/histogram_dist.h"
#include "scrivant/scrivant.h"

namespace {

using namespace binding;

// Every pointer type the module knows, sorted by mangled name.
constexpr TypeName kTypes[] = {
    types::kCHistogramDist, types::kGdiplusBitmap, types::kHistogramDist,
    types::kIImageBuffer,   types::kScrivant,      types::kChar,
    types::kDouble,         types::kFloat,         types::kInt,
    types::kLong,           types::kLongLong,      types::kUnsignedChar,
    types::kUnsignedInt,    types::kUnsignedLong,  types::kUnsignedLongLong,
    types::kUnsignedShort,  types::kWchar,
};
// These records go to InitModule as one module record, and RecordOf finds a type by its mangled
// name. A type added to the list has to keep byte order, where capitals come before small letters:
// Scrivant stands before char, and long before long long. If the type of a pointer result has no
// record, WrapPointer raises SystemError instead of returning an object. The table has static
// storage because other modules of the process can hold links to its records long after the import
// is over.
TypeTable<kTypes> g_types;

using NullText = Default<static_cast<char *>(nullptr)>;

// InitBuffer wipes the bytes it is given, so it works on a private copy; its
// shorter form passes no text.
template <class Text>
using InitBufferForm =
    Call<&Scrivant::InitBuffer, Self<Scrivant>, PrivateStringWithLength, Int, Int, Text>;

// The five-integer form draws with style 1.
template <class Style>
using DrawEllipseForm =
    Call<&Scrivant::DrawEllipse, Self<Scrivant>, Int, Int, Int, Int, Int, Style>;

// The cursor commands: four ints, forwarded as they are.
template <auto F>
using FourIntCall = Call<F, Self<Scrivant>, Int, Int, Int, Int>;

// The nine-argument form does not invert the selection.
template <class Invert>
using UpdateSelectionMaskForm =
    Call<&Scrivant::UpdateSelectionMask, Self<Scrivant>, Ptr<IImageBuffer>, Double, Object, Object,
         Int, Int, Int, Int, Invert>;

// The path and the canvas name go with their lengths, so that a zero
// character inside either is refused.
constexpr HRESULT (Scrivant::*kSaveGraphToImage)(wchar_t *, std::size_t, wchar_t *,
                                                 std::size_t) = &Scrivant::SaveGraphToImage;

// A holder that cannot be made gives None.
Owned<CHistogramDist> NewHistogramDist() {
  // Plain new would throw when memory runs out; the nothrow form yields null, which WrapPointer
  // turns into None before it looks for a type record. A holder that was made is wrapped with own
  // set, so collecting its pointer object deletes it, unless a Release that reached 0 has cleared
  // the flag first (see ReleasedHolder). The nothrow form covers the allocation only: an exception
  // from the constructor would still come through.
  return Owned<CHistogramDist>{new (std::nothrow) CHistogramDist()};
}

// The member accessors of m_pHisdist. The setter keeps the record it is
// given, null included, and does nothing for a null holder; a record that
// another holder owns, or one that is gone, is refused as argument 2.
PyObject *SetHistogramRecord(CHistogramDist *holder, HistogramDist *record) {
  // The null test has to come first, since SetRecord is called through the holder. There are three
  // ways through: a null holder skips the block and gives None, an accepted record gives None
  // after SetRecord has run, and a refused one raises. A null record is not filtered out here; it
  // reaches SetRecord like any other, so the member can be set back to null.
  if (holder != nullptr && !holder->SetRecord(record)) {
    // The name and the number describe the flat function of the table, not an attribute of the
    // proxy class: the holder is argument 1 and the record argument 2. The text repeats the name
    // in this setter's row, and nothing ties the two together, so a renamed row needs the same
    // change here.
    RaiseRefusal(Outcome::kRefused, "CHistogramDist_m_pHisdist_set", 2,
                 Wrapped<HistogramDist>::kType.str);
    // Null tells the interpreter that an exception is pending, so it may only follow the refusal
    // raised above; null with no error set would surface as a SystemError. ToPython hands a
    // PyObject * on unchanged, so nothing later turns this null into None, as WrapPointer does
    // with a null native pointer.
    return nullptr;
  }
  // The macro takes a reference to None before returning it. That is needed because
  // ToPython(PyObject *) passes the result on without adding one, while the interpreter expects a
  // new reference that it may drop. A null holder ends here as well, without an error.
  Py_RETURN_NONE;
}
// The record's pointer object carries its lifetime: it is refused, by any of
// our modules, once the record is gone.
PyObject *GetHistogramRecord(CHistogramDist *holder) {
  // The holder is dereferenced without a test, so this function needs a non-null one. Its row
  // reads the argument with Holder, whereas the setter's row uses Ptr and the setter tests for
  // null itself. The call gives this function a hold on the lifetime, which has to last until the
  // pointer object has taken a reference of its own; hence the order hold, wrap, release.
  Lifetime *lifetime = CHistogramDist::HoldRecordLifetime(holder->m_pHisdist);
  // own is false because the holder keeps the record: collecting this pointer object deletes
  // nothing. A null m_pHisdist comes back as None, whatever the lifetime is. WrapPointer asks
  // LifetimeOf(pointer) only when it is given no lifetime, so the one passed here is the one
  // carried. From then on CarriedObjectAlive can answer from the flag in the lifetime, without
  // reading the record's own memory, which may be gone by then.
  PyObject *record = WrapPointer(holder->m_pHisdist, false, lifetime);
  // Gives back the hold taken two steps above. A pointer object that was made has its own
  // reference by now, so the lifetime stays valid for it. This step also runs when WrapPointer
  // gave None or failed, where no pointer object took a reference; an early return placed before
  // it would leak the hold.
  ReleaseLifetime(lifetime);
  // One of three results: a pointer object, None for a holder without a record, or null with the
  // Python error that WrapPointer left set. The caller gets it as it is, so no extra reference is
  // taken here.
  return record;
}

// What the collector sees a view refer to: its callable, which often refers
// back to the window that holds the view.
int VisitScrivant(void *pointee, visitproc visit, void *arg) {
  // The cast is right because this function is registered for the Scrivant record alone, in the
  // module's init. The result has to be passed on, since a non-zero answer from visit tells the
  // collector to stop. A traversal only reports references: it must not change reference counts or
  // run Python code. Take a window that holds the view, while the view holds a bound method of
  // that window: without this visit the collector cannot see the link from the view to the method,
  // and the ring stays in memory.
  return static_cast<Scrivant *>(pointee)->VisitCallback(visit, arg);
}

// The holder a Release is called on: when the Release destroyed it, the
// pointer object it came through no longer owns it, so collecting that
// object deletes nothing, and it loses its address, so a later use of it is
// refused.
struct ReleasedHolder : Self<CHistogramDist> {
  // Gets the count that Release returned. With two references on the holder, the first Release
  // gives 1 and changes nothing here; the second gives 0, and the pointer object is cut off from
  // the destroyed holder. AddRef needs no such step, so its row uses the plain Holder. Only the
  // pointer object this call came through is changed, not others that name the same holder.
  void AfterCall(LONG remaining) {
    if (remaining == 0 && Source() != nullptr) {
      // Release has already destroyed the holder, so with the flag still set, collecting the
      // pointer object would delete the same memory a second time. Both fields changed here belong
      // to the shared layout, so the step works as well on a pointer object that another module
      // made.
      Source()->own = 0;
      // Clearing the address does not change the hash of one of our pointer objects, which comes
      // from the separate key field and keeps the address the object was made with. An object
      // already used as a dictionary key therefore stays in its place.
      Source()->ptr = nullptr;
    }
  }
};

using Holder = Self<CHistogramDist>;

// Rows of the proxy classes' methods are in the order the classes list them.
const FunctionRow g_functions[] = {
    BINDING_FUNCTION("new_Scrivant", Call<New<Scrivant>>),
    BINDING_FUNCTION("delete_Scrivant", Call<Delete<Scrivant>, Deleted<Scrivant>>),
    BINDING_METHOD("Scrivant_Uninitialize", "",
                   "Lets the draw engine go; later engine calls answer E_FAIL.\n"
                   "\n"
                   "The object itself stays usable without an engine. Answers S_OK, also\n"
                   "when called again.",
                   Call<&Scrivant::Uninitialize, Self<Scrivant>>),
    BINDING_METHOD("Scrivant_InitBuffer", "pixels, width, height, pixel_format=_NO_PIXEL_FORMAT",
                   "Gives the engine the photo that the view shows.\n"
                   "\n"
                   "pixels: a str of width x height pixels, rows from the top; for the\n"
                   "pixel_format \"BGRA\" (or None, the default) 4 bytes a pixel in the\n"
                   "order blue, green, red, alpha, for \"GRAY\" 1 byte a pixel. width and\n"
                   "height are in pixels; the view has the photo's size. The engine\n"
                   "keeps a copy of the pixels.\n"
                   "Answers S_OK; E_INVALIDARG when the length does not match the size\n"
                   "or the format is unknown; E_FAIL without an engine or for None.",
                   Overloaded<InitBufferForm<NullText>, InitBufferForm<CharPtr>>),
    BINDING_METHOD("Scrivant_AllocateBuffer", "",
                   "Creates the overlay layer at the view's size, transparent (again: cleared).\n"
                   "\n"
                   "Answers S_OK; E_UNEXPECTED before InitBuffer has given a photo;\n"
                   "E_FAIL without an engine.",
                   Call<&Scrivant::AllocateBuffer, Self<Scrivant>>),
    BINDING_METHOD("Scrivant_ReleaseBuffer", "",
                   "Frees the overlay layer and the photo.\n"
                   "\n"
                   "Answers S_OK; E_FAIL without an engine.",
                   Call<&Scrivant::ReleaseBuffer, Self<Scrivant>>),
    BINDING_METHOD("Scrivant_DrawTmpGraph", "",
                   "Draws the quarter grid and the identity diagonal over the graph.\n"
                   "\n"
                   "The graph is a 256 x 256 canvas of its own. Answers S_OK; E_FAIL\n"
                   "without an engine.",
                   Call<&Scrivant::DrawTmpGraph, Self<Scrivant>>),
    BINDING_METHOD("Scrivant_DrawHistogramGraphRGB", "red, green, blue, count, peak",
                   "Draws a histogram of three channels across the graph.\n"
                   "\n"
                   "red, green, blue: int * arrays of count bins each (Host.IntArray, or\n"
                   "another module's int * pointer objects; read as they are, so each\n"
                   "must hold count ints). count: the number of bins drawn across the\n"
                   "256-pixel width, 1 to 256. peak: the count that reaches the top; 0\n"
                   "or less draws flat bars.\n"
                   "Answers S_OK; E_INVALIDARG for a count out of range; E_POINTER for\n"
                   "None as an array; E_FAIL without an engine.",
                   Call<&Scrivant::DrawHistogramGraphRGB, Self<Scrivant>, Ptr<int>, Ptr<int>,
                        Ptr<int>, Int, Int>),
    BINDING_METHOD(
        "Scrivant_DrawHistogramGraphByStructure", "histogram",
        "Draws the histogram of a CHistogramDist's record, its scale worked out from it.\n"
        "\n"
        "histogram: a CHistogramDist whose record (m_pHisdist) has been\n"
        "filled, as Host.FillHistogram does; its 256 red, green and blue bins\n"
        "are drawn, the peak taken from the record so that a lone spike does\n"
        "not flatten the rest.\n"
        "Answers S_OK; E_POINTER for None or a holder without a record;\n"
        "E_FAIL without an engine.",
        Call<&Scrivant::DrawHistogramGraphByStructure, Self<Scrivant>, Ptr<CHistogramDist>>),
    BINDING_METHOD("Scrivant_SetHistigramColorComponent", "component",
                   "Sets the channels the histogram shows (0 all, 1 red, 2 green, 3 blue).\n"
                   "\n"
                   "component: 0 overlays all three channels, 1 shows red, 2 green, 3\n"
                   "blue. The name is spelled \"Histigram\". The red-eye cursor uses the\n"
                   "same setting (SetRedEyeColorComponent). Answers S_OK; E_INVALIDARG\n"
                   "for another number; E_FAIL without an engine.",
                   Call<&Scrivant::SetHistigramColorComponent, Self<Scrivant>, Int>),
    BINDING_METHOD(
        "Scrivant_SetRedEyeColorComponent", "component",
        "Sets the colour component the red-eye cursor shows (0 all, 1 red, 2 green, 3 blue).\n"
        "\n"
        "component: 0 all three, 1 red, 2 green, 3 blue; the same setting as\n"
        "SetHistigramColorComponent. Answers S_OK; E_INVALIDARG for another\n"
        "number; E_FAIL without an engine.",
        Call<&Scrivant::SetRedEyeColorComponent, Self<Scrivant>, Int>),
    BINDING_METHOD("Scrivant_DrawEllipse", "x, y, width, height, line_width, style=_SOLID",
                   "Draws the ellipse (style 0 removes it, 1 solid, the default, 2 dashed).\n"
                   "\n"
                   "x, y: the top-left corner of its bounding box, width and height its\n"
                   "size, line_width the stroke, all in view pixels. There is one\n"
                   "ellipse; a new one replaces it.\n"
                   "Answers S_OK; E_INVALIDARG for another style, a negative size or a\n"
                   "line width beyond 256; E_UNEXPECTED before AllocateBuffer; E_FAIL\n"
                   "without an engine.",
                   Overloaded<DrawEllipseForm<Default<1>>, DrawEllipseForm<Int>>),
    BINDING_METHOD("Scrivant_DrawRedEyeCursor", "x, y, radius, flags",
                   "Shows the red-eye cursor at (x, y) in place of the current cursor.\n"
                   "\n"
                   "x, y: its centre and radius its size, in view pixels; flags bit 0\n"
                   "adds a crosshair. It shows the component of SetRedEyeColorComponent.\n"
                   "Answers S_OK; E_INVALIDARG for a negative radius; E_UNEXPECTED\n"
                   "before AllocateBuffer; E_FAIL without an engine.",
                   FourIntCall<&Scrivant::DrawRedEyeCursor>),
    BINDING_METHOD(
        "Scrivant_drawZigzagLine", "unused_first, unused_second, points",
        "Draws a zigzag line through a list of (x, y) tuples; 1 when there are fewer than two.\n"
        "\n"
        "points: the vertices, (x, y) in view pixels. unused_first and\n"
        "unused_second are ints that are not used. The line's colour is the\n"
        "module's own, 0xFF927B1D (an olive brown); it cannot be set.\n"
        "Answers S_OK; S_FALSE (1) for fewer than two points or a points\n"
        "argument that is not a list, without drawing; E_UNEXPECTED before\n"
        "AllocateBuffer; E_FAIL without an engine.",
        Call<&Scrivant::drawZigzagLine, Self<Scrivant>, Int, Int, Object>),
    BINDING_METHOD("Scrivant_DrawBrushCursor",
                   "x, y, outer_radius, inner_radius, line_width, argb_color, shape, flags, label",
                   "Shows the brush cursor at (x, y) with a unicode label (u\"\" for none).\n"
                   "\n"
                   "x, y: its centre; outer_radius, inner_radius and line_width in view\n"
                   "pixels. argb_color: an argb int, the colour packed as 0xAARRGGBB\n"
                   "(signed: 0xFF000000 is passed as -16777216). shape: 0 circle, 1\n"
                   "square. flags bit 0 adds a crosshair. label: unicode, drawn beside\n"
                   "the cursor; a str raises TypeError.\n"
                   "Answers S_OK; E_INVALIDARG for values it cannot draw; E_UNEXPECTED\n"
                   "before AllocateBuffer; E_FAIL without an engine.",
                   Call<&Scrivant::DrawBrushCursor, Self<Scrivant>, Int, Int, Int, Int, Int, Int,
                        Int, Int, WideText>),
    BINDING_METHOD("Scrivant_DrawSpotRemovalCursor", "x, y, radius, flags",
                   "Shows the spot-removal cursor at (x, y) in place of the current cursor.\n"
                   "\n"
                   "x, y: its centre and radius its size, in view pixels; flags bit 0\n"
                   "adds a crosshair. Answers S_OK; E_INVALIDARG for a negative radius;\n"
                   "E_UNEXPECTED before AllocateBuffer; E_FAIL without an engine.",
                   FourIntCall<&Scrivant::DrawSpotRemovalCursor>),
    BINDING_METHOD(
        "Scrivant_DrawSpotRemovalEllipse",
        "center_x, center_y, radius_x, radius_y, argb, line_width, filled, center_handle",
        "Draws a spot-removal ellipse; argb is an (alpha, red, green, blue) tuple.\n"
        "\n"
        "center_x, center_y, radius_x, radius_y: floats, in view pixels.\n"
        "argb: an argb tuple (alpha, red, green, blue); a tuple that does not\n"
        "read as four ints draws with what it gives, the rest 0. line_width:\n"
        "the stroke in view pixels. filled: fill it with the colour.\n"
        "center_handle: draw a handle at the centre.\n"
        "Answers S_OK; E_INVALIDARG for values it cannot draw; E_UNEXPECTED\n"
        "before AllocateBuffer; E_FAIL without an engine.",
        Call<&Scrivant::DrawSpotRemovalEllipse, Self<Scrivant>, Float, Float, Float, Float, Object,
             Int, Bool, Bool>),
    BINDING_METHOD(
        "Scrivant_DrawArrow", "tip_x, tip_y, angle, argb",
        "Draws an arrow to (tip_x, tip_y) at angle degrees; argb is (alpha, red, green, blue).\n"
        "\n"
        "tip_x, tip_y: where it points, in view pixels. angle: its direction\n"
        "in degrees counter-clockwise from pointing right. It is 32 pixels\n"
        "long. argb: an argb tuple (alpha, red, green, blue).\n"
        "Answers S_OK; E_UNEXPECTED before AllocateBuffer; E_FAIL without an\n"
        "engine.",
        Call<&Scrivant::DrawArrow, Self<Scrivant>, Int, Int, Int, Object>),
    BINDING_METHOD(
        "Scrivant_DrawToneCurve", "levels, width, height",
        "Draws the tone curve of a list of 256 output levels in a width x height graph.\n"
        "\n"
        "levels: a list of at least 256 ints, the output level (0 to 255) of\n"
        "each input level; input i is drawn at x = i * width / 255 and its\n"
        "level at y = height - level * height / 255 (at most height - 1), in\n"
        "graph pixels: width 255 and height 256 fill the 256 x 256 graph. The\n"
        "curve lies over the histogram.\n"
        "Answers S_OK; E_INVALIDARG when levels is not such a list;\n"
        "E_POINTER when memory runs out; E_FAIL without an engine.",
        Call<&Scrivant::DrawToneCurve, Self<Scrivant>, Object, Int, Int>),
    BINDING_METHOD("Scrivant_SetToneCurveColor", "bgra",
                   "Sets the tone curve's colour, a (blue, green, red, alpha) tuple.\n"
                   "\n"
                   "bgra: a bgra tuple, the bytes in the order the engine reads them,\n"
                   "each taken modulo 256. It applies to the next DrawToneCurve.\n"
                   "Answers S_OK; E_FAIL without an engine.",
                   Call<&Scrivant::SetToneCurveColor, Self<Scrivant>, Object>),
    BINDING_METHOD(
        "Scrivant_SetHistogramColor", "bars_bgra, background_bgra",
        "Sets the histogram's bar and background colours, (blue, green, red, alpha) tuples.\n"
        "\n"
        "bars_bgra: the bars; background_bgra: the graph's background, which\n"
        "CleanDrawGraph clears to. Both are bgra tuples, the bytes in the\n"
        "order the engine reads them, each taken modulo 256. They apply to\n"
        "what is drawn next. Answers S_OK; E_FAIL without an engine.",
        Call<&Scrivant::SetHistogramColor, Self<Scrivant>, Object, Object>),
    BINDING_METHOD("Scrivant_SaveGraphToImage", "path, what",
                   "Saves u\"graph\" or u\"view\" as a PNG file at the unicode path.\n"
                   "\n"
                   "path: unicode, the file to write (written beside it and renamed, so\n"
                   "a failed save leaves the earlier file whole). what: u\"graph\" for the\n"
                   "256 x 256 graph, u\"view\" for the photo with the overlay layer over\n"
                   "it. A str for either raises TypeError.\n"
                   "Answers S_OK; E_INVALIDARG for another what or an empty path;\n"
                   "E_UNEXPECTED for u\"view\" before InitBuffer; E_ACCESSDENIED or E_FAIL\n"
                   "when the file cannot be written; E_FAIL without an engine.",
                   Call<kSaveGraphToImage, Self<Scrivant>, WideTextWithLength, WideTextWithLength>),
    BINDING_METHOD(
        "Scrivant_g_fnCreateBitmapFromStream", "data",
        "Decodes image file bytes (a str) into a Gdiplus::Bitmap pointer object, or None.\n"
        "\n"
        "data: the bytes of a whole image file (PNG, JPEG, GIF, BMP, TIFF,\n"
        "...); the format is found from the bytes. The bitmap belongs to the\n"
        "caller (the pointer object does not own it). None when the bytes do\n"
        "not decode. Needs no engine.",
        Call<&Scrivant::g_fnCreateBitmapFromStream, Self<Scrivant>, BytesLikeWithLength>),
    BINDING_METHOD(
        "Scrivant_GetBitmapFromImageFile", "path, max_width, max_height",
        "Loads an image file as [blue, green, red, alpha, ...] rows from the top, or None.\n"
        "\n"
        "path: the image file (unicode, or a str in the default encoding).\n"
        "max_width, max_height: in pixels; a larger image is shrunk to fit,\n"
        "each side limited on its own (the aspect ratio is not kept: compute\n"
        "the maxima that keep it). The answer is a list of 4 ints (0 to 255)\n"
        "a pixel, blue, green, red, alpha, left to right, rows from the top;\n"
        "None when the file cannot be opened (a diagnostic line says why) or\n"
        "decoded. Needs no engine.",
        Call<&Scrivant::GetBitmapFromImagePath, Self<Scrivant>, WidePath, Int, Int>),
    BINDING_METHOD(
        "Scrivant_UpdateSelectionMask",
        "mask, zoom, region, roi, view_x, view_y, width, height, invert=_NOT_INVERTED",
        "Brings the selection up to date from an 8-bit mask; the [(x, y, value)] points or None.\n"
        "\n"
        "mask: an IImageBuffer of one byte a pixel (Host.ImageBuffer), width\n"
        "x height image pixels. zoom: view pixels per image pixel. region:\n"
        "(x, y, width, height), the visible part of the image, in image\n"
        "pixels. roi: (x, y, width, height, threshold), the part that\n"
        "changed, in image pixels, and the threshold (0.0 to 1.0 of 255)\n"
        "above which a mask byte counts as selected. view_x, view_y: the view\n"
        "position of the image's origin. invert: select what the mask leaves\n"
        "out.\n"
        "Answers the boundary points of the selection inside region and roi,\n"
        "(x, y, value) in view pixels with the mask byte, and draws them as\n"
        "marching ants; when that is done, the callable of SetUpdateMaskCB is\n"
        "told. None without an engine, for None as the mask, a size below 1,\n"
        "a mask of more than one byte a pixel or an empty roi (a diagnostic\n"
        "line says which).",
        Overloaded<UpdateSelectionMaskForm<Default<false>>, UpdateSelectionMaskForm<Bool>>),
    BINDING_METHOD("Scrivant_UpdateIrregularLine", "points, points_only, zoom",
                   "Hands the engine the free-hand line, a list of (x, y, flags) tuples.\n"
                   "\n"
                   "points: (x, y, flags) in image pixels; flags bit 0 marks an anchor,\n"
                   "drawn as a handle, bit 1 starts a new stroke. points_only: True\n"
                   "replaces the points and keeps the flags where they still apply.\n"
                   "zoom: view pixels per image pixel, the scale the line is drawn at.\n"
                   "Answers S_OK; E_FAIL for an empty list or one that is not a list,\n"
                   "and without an engine; E_INVALIDARG for too many points;\n"
                   "E_UNEXPECTED before AllocateBuffer.",
                   Call<&Scrivant::UpdateIrregularLine, Self<Scrivant>, Object, Bool, Double>),
    BINDING_METHOD(
        "Scrivant_SetIrregularLineStyle", "dashed, bgra, closed",
        "Sets how the irregular line is drawn; bgra is a (blue, green, red, alpha) tuple.\n"
        "\n"
        "dashed: a dashed line (marching with AddIrregularLineBGImgShift).\n"
        "bgra: a bgra tuple, the bytes in the order the engine reads them,\n"
        "each taken modulo 256. closed: join the last point to the first.\n"
        "Answers S_OK; E_FAIL without an engine.",
        Call<&Scrivant::SetIrregularLineStyle, Self<Scrivant>, Bool, Object, Bool>),
    BINDING_METHOD("Scrivant_AddIrregularLineBGImgShift", "",
                   "Advances the dash pattern of the line and the selection boundary by one step.\n"
                   "\n"
                   "Call it on a timer for marching ants. Answers S_OK; E_UNEXPECTED\n"
                   "before AllocateBuffer; E_FAIL without an engine.",
                   Call<&Scrivant::AddIrregularLineBGImgShift, Self<Scrivant>>),
    BINDING_METHOD(
        "Scrivant_TransformMaskPoints", "squares, scale, limit_x, limit_y, offset_x, offset_y",
        "Transforms (x, y, side) squares and clips them to the limits; a list, or None.\n"
        "\n"
        "squares: a list of (x, y, side) tuples, each a square whose top-left\n"
        "corner is (x, y). scale: the engine multiplies each by it (x and y\n"
        "rounded down, side up, at least 1). offset_x, offset_y are added\n"
        "after, and each square is clipped to 0..limit_x and 0..limit_y.\n"
        "Answers the list of the (x, y, side) squares that keep a side above\n"
        "0; None without an engine or when squares is not a list.",
        Call<&Scrivant::TransformMaskPoints, Self<Scrivant>, Object, Double, Int, Int, Int, Int>),
    BINDING_METHOD("Scrivant_MaskHitTest", "mask, x, y",
                   "Whether the point (x, y) lies inside the 8-bit mask image.\n"
                   "\n"
                   "mask: an IImageBuffer of one byte a pixel (Host.ImageBuffer); x, y\n"
                   "in image pixels. True when the byte there is not 0; False outside\n"
                   "the image, for None (with a diagnostic line) or a mask that does not\n"
                   "lock. Needs no engine.",
                   Call<&Scrivant::MaskHitTest, Self<Scrivant>, Ptr<IImageBuffer>, Int, Int>),
    BINDING_METHOD(
        "Scrivant_SetUpdateMaskCB", "callback",
        "Calls callback(\"MASK_UPDATE_COMPLETE\", u\"0x..\") when a mask update completes.\n"
        "\n"
        "callback: a callable taking two arguments, or None to stop the\n"
        "notices. It is not checked here: something that cannot be called\n"
        "is accepted, and each notice then prints a TypeError from the\n"
        "engine's thread. It is called on the engine's thread, with the\n"
        "update's sequence number in hex (u\"0x1\", u\"0x2\", ...).\n"
        "Answers True when it is registered; False without an engine.",
        Call<&Scrivant::SetUpdateMaskCB, Self<Scrivant>, Object>),
    BINDING_METHOD("Scrivant_CleanDrawGraph", "",
                   "Clears the graph to its background colour.\n"
                   "\n"
                   "The background of SetHistogramColor; what the graph remembers goes\n"
                   "too. Answers S_OK; E_FAIL without an engine.",
                   Call<&Scrivant::CleanDrawGraph, Self<Scrivant>>),
    BINDING_METHOD("Scrivant_HideAllPoints", "",
                   "Removes the cursor, the ellipses and the arrows from the view.\n"
                   "\n"
                   "The selection boundary and the lines stay. Answers S_OK;\n"
                   "E_UNEXPECTED before AllocateBuffer; E_FAIL without an engine.",
                   Call<&Scrivant::HideAllPoints, Self<Scrivant>>),
    BINDING_FUNCTION("Scrivant_swigregister", Call<Register<Scrivant>, Object>),
    BINDING_FUNCTION("CHistogramDist_m_pHisdist_set",
                     Call<SetHistogramRecord, Ptr<CHistogramDist>, Disowned<HistogramDist>>),
    BINDING_FUNCTION("CHistogramDist_m_pHisdist_get", Call<GetHistogramRecord, Holder>),
    BINDING_FUNCTION("new_CHistogramDist", Call<NewHistogramDist>),
    BINDING_FUNCTION("delete_CHistogramDist",
                     Call<Delete<CHistogramDist>, Deleted<CHistogramDist>>),
    BINDING_METHOD("CHistogramDist_AddRef", "", "Adds a reference; returns the new count.",
                   Call<&CHistogramDist::AddRef, Holder>),
    BINDING_METHOD("CHistogramDist_Release", "",
                   "Drops a reference; returns the new count, 0 when the holder was destroyed.",
                   Call<&CHistogramDist::Release, ReleasedHolder>),
    BINDING_FUNCTION("CHistogramDist_swigregister", Call<Register<CHistogramDist>, Object>),
    BINDING_END_OF_TABLE,
};

}  // namespace

// The order of the steps matters: InitModule comes first because the module has to join the shared
// type list before RecordOf runs, and RecordOf keeps the first record it finds in a static for
// good. The macro hides that the entry point differs between Python versions: in 2.7 init_Scrivant
// returns nothing, in Python 3 PyInit__Scrivant returns the module. The import system looks that
// function up by name in the extension, so the leading underscore of _Scrivant is part of it.
PY_MODULE_INIT(_Scrivant) {
  // The rows handed over here are the ones the proxy writer reads through ScrivantFunctionRows, so
  // a proxy method and the function it forwards to come from the same row and change together. A
  // null result means that the module could not be set up, and no type record may be touched after
  // it.
  PyObject *module = InitModule("_Scrivant", g_functions, g_types.module());
  // With a null module the condition is null without a call to RecordOf, so no lookup runs against
  // a list the module may not have joined. RecordOf searches by mangled name instead of taking the
  // entry in g_types, because the record in use can be one that another module brought. If no
  // record is found, the module still loads; only the traversal stays unregistered.
  if (TypeRecord *scrivant = module != nullptr ? RecordOf<Scrivant>() : nullptr) {
    // This happens before the import returns, so the visitor is in place before Python code can
    // make a view through this module. Scrivant gets one because the callable given to
    // SetUpdateMaskCB is a Python object that the view keeps. A further type whose objects keep
    // Python references would need a visitor and a call of its own here.
    SetPointeeTraverse(scrivant, VisitScrivant);
  }
  // Under Python 3 the module has to be handed back to the importer, while the 2.7 entry point has
  // no result; the macro covers both. A null module passes through as a failed import, so the
  // Python error must still be set at this point for the importer to report it.
  PY_MODULE_RETURN(module);
}

// Defined outside the unnamed namespace so that the proxy writer's program can link to it, as
// g_functions itself is visible in this file only. The caller gets a pointer into static data, to
// read and not to free. When MethodsOf walks these rows for the class Scrivant, it takes
// Scrivant_DrawArrow but passes over new_Scrivant and CHistogramDist_AddRef, whose names do not
// begin with "Scrivant_". The order of the rows is the order of the methods in the proxy class.
const binding::FunctionRow *ScrivantFunctionRows() { return g_functions; }
