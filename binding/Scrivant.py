"""Python face of the _Scrivant extension module.

A Scrivant object draws overlays, histograms and tone curves through the
application's draw engine, and loads images. The calling thread must be in a
COM apartment when the object is made, or it gets no engine:

    import Host, Scrivant
    Host.CoInitialize()
    view = Scrivant.Scrivant()
    view.InitBuffer("\x80\x80\x80\xff" * 4, 2, 2)   # S_OK
    Scrivant.result_name(view.AllocateBuffer())    # 'S_OK'

Results. The methods never raise for what the engine thinks of their values:
they answer a result code (an HRESULT, as the signed int that Python receives,
so that failures are negative), a list or None, or a bool. The codes are
exported here by name (S_OK, E_FAIL, ...) and result_name(code) names a code.
Every method that needs the engine answers E_FAIL (-2147467259) when the
object has none (made outside a COM apartment, no engine registered, or after
Uninitialize; build/bin/scrivant-doctor says which), None where it answers a
list, False where it answers a bool. Otherwise the engine's own code comes
back: E_INVALIDARG for a size or value it cannot use, E_UNEXPECTED for a
drawing command before AllocateBuffer, E_OUTOFMEMORY, E_POINTER. Only
arguments of the wrong type raise (TypeError, OverflowError,
NotImplementedError for an overload that no form fits).

Coordinates are view pixels unless a method says image pixels. Colours come
in three forms, each method naming its own:
  argb tuple  -- (alpha, red, green, blue), each 0..255, packed into the one
                 number 0xAARRGGBB (a component outside 0..255 carries into
                 the next);
  argb int    -- that number already packed (as a signed 32-bit int);
  bgra tuple  -- (blue, green, red, alpha): the four bytes in the order the
                 engine reads them, each taken modulo 256.
"""
import _Scrivant

# Every method of a proxy class is written the same way, so that help() says
# what to pass:
#
#     def Method(self, what_it_is, ...):
#         """One line: what the call does.
#
#         What each argument means (units, coordinates, colour form), and
#         what the call answers, result codes by name.
#         """
#         return _Class_Method(self, what_it_is, ...)
#
# - Parameters are named for what they are (x, width, line_width, argb), in
#   lower case with underscores, in the order of the native method; a string
#   with its length is one parameter, the str.
# - A last parameter that the native method may leave out (the shorter form of
#   an overloaded function) defaults to an _Omitted marker, shown by help() as
#   the value that the shorter form stands for; when it is left out, it is
#   left out of the call, so that the function picks its shorter form.
# - The C functions of _Scrivant keep no docstrings; the proxy's are the help.
# - _Class_Method is _Scrivant.Class_Method, a global of this module: a global
#   is found with one dictionary lookup, the attribute of a module with more,
#   and the methods are called often.

for _name in dir(_Scrivant):
    if not _name.startswith("__"):
        globals()["_" + _name] = getattr(_Scrivant, _name)
del _name

# The result codes that the methods answer, as the signed ints Python gets.
S_OK = 0
S_FALSE = 1                    # nothing to draw
E_NOTIMPL = -2147467263        # 0x80004001
E_NOINTERFACE = -2147467262    # 0x80004002
E_POINTER = -2147467261        # 0x80004003: a pointer the call needs is null
E_FAIL = -2147467259           # 0x80004005: no draw engine, or a list it cannot use
E_UNEXPECTED = -2147418113     # 0x8000FFFF: a drawing command before AllocateBuffer
E_ACCESSDENIED = -2147024891   # 0x80070005: a file that cannot be written
E_OUTOFMEMORY = -2147024882    # 0x8007000E
E_INVALIDARG = -2147024809     # 0x80070057: a size or value the engine cannot use

_RESULT_NAMES = dict((code & 0xFFFFFFFF, name) for name, code in list(globals().items())
                     if name[:2] in ("S_", "E_") and isinstance(code, int))


def result_name(code):
    """The name of a result code, "E_FAIL" for -2147467259 or 0x80004005.

    code is an int or long, signed as the methods answer it or unsigned as
    written in hex. A code without a name here gives its hex form, such as
    "0x80004321".
    """
    key = code & 0xFFFFFFFF
    return _RESULT_NAMES.get(key, "0x%08X" % key)


class _Omitted(object):
    """The default of a parameter that is left out of the call; help() shows
    the value that the shorter form stands for."""

    __slots__ = ("_shown",)

    def __init__(self, shown):
        self._shown = shown

    def __repr__(self):
        return self._shown


_NO_PIXEL_FORMAT = _Omitted("None")
_SOLID = _Omitted("1")
_NOT_INVERTED = _Omitted("False")


def _proxy_repr(self):
    # A proxy made without its constructor has no "this"; its text says so.
    this = getattr(self, "this", None)
    what = "proxy of %r" % (this,) if this is not None else "no native object"
    return "<%s.%s; %s>" % (self.__class__.__module__, self.__class__.__name__, what)


class Scrivant(object):
    """The drawing object; it owns its native object and deletes it when it goes.

    It creates its draw engine when it is made, which needs the calling
    thread in a COM apartment (Host.CoInitialize()) and the engine registered
    in the registry file that SCRIVANT_REGISTRY_FILE names; without one,
    every call that needs the engine answers E_FAIL.
    """

    def __init__(self):
        """Makes the object, which creates its draw engine (none outside a COM apartment)."""
        this = _Scrivant.new_Scrivant()
        try:
            self.this.append(this)
        except AttributeError:
            self.this = this

    __swig_destroy__ = _Scrivant.delete_Scrivant
    __repr__ = _proxy_repr
    thisown = property(lambda self: self.this.own(), lambda self, flag: self.this.own(flag),
                       doc="Whether collecting this object deletes the native object.")

    def Uninitialize(self):
        """Lets the draw engine go; later engine calls answer E_FAIL.

        The object itself stays usable without an engine. Answers S_OK, also
        when called again.
        """
        return _Scrivant_Uninitialize(self)

    def InitBuffer(self, pixels, width, height, pixel_format=_NO_PIXEL_FORMAT):
        """Gives the engine the photo that the view shows.

        pixels: a str of width x height pixels, rows from the top; for the
        pixel_format "BGRA" (or None, the default) 4 bytes a pixel in the
        order blue, green, red, alpha, for "GRAY" 1 byte a pixel. width and
        height are in pixels; the view has the photo's size. The engine
        keeps a copy of the pixels.
        Answers S_OK; E_INVALIDARG when the length does not match the size
        or the format is unknown; E_FAIL without an engine or for None.
        """
        if pixel_format is _NO_PIXEL_FORMAT:
            return _Scrivant_InitBuffer(self, pixels, width, height)
        return _Scrivant_InitBuffer(self, pixels, width, height, pixel_format)

    def AllocateBuffer(self):
        """Creates the overlay layer at the view's size, transparent (again: cleared).

        Answers S_OK; E_UNEXPECTED before InitBuffer has given a photo;
        E_FAIL without an engine.
        """
        return _Scrivant_AllocateBuffer(self)

    def ReleaseBuffer(self):
        """Frees the overlay layer and the photo.

        Answers S_OK; E_FAIL without an engine.
        """
        return _Scrivant_ReleaseBuffer(self)

    def DrawTmpGraph(self):
        """Draws the quarter grid and the identity diagonal over the graph.

        The graph is a 256 x 256 canvas of its own. Answers S_OK; E_FAIL
        without an engine.
        """
        return _Scrivant_DrawTmpGraph(self)

    def DrawHistogramGraphRGB(self, red, green, blue, count, peak):
        """Draws a histogram of three channels across the graph.

        red, green, blue: int * arrays of count bins each (Host.IntArray, or
        another module's int * pointer objects; read as they are, so each
        must hold count ints). count: the number of bins drawn across the
        256-pixel width, 1 to 256. peak: the count that reaches the top; 0
        or less draws flat bars.
        Answers S_OK; E_INVALIDARG for a count out of range; E_POINTER for
        None as an array; E_FAIL without an engine.
        """
        return _Scrivant_DrawHistogramGraphRGB(self, red, green, blue, count, peak)

    def DrawHistogramGraphByStructure(self, histogram):
        """Draws the histogram of a CHistogramDist's record, its scale worked out from it.

        histogram: a CHistogramDist whose record (m_pHisdist) has been
        filled, as Host.FillHistogram does; its 256 red, green and blue bins
        are drawn, the peak taken from the record so that a lone spike does
        not flatten the rest.
        Answers S_OK; E_POINTER for None or a holder without a record;
        E_FAIL without an engine.
        """
        return _Scrivant_DrawHistogramGraphByStructure(self, histogram)

    def SetHistigramColorComponent(self, component):
        """Sets the channels the histogram shows (0 all, 1 red, 2 green, 3 blue).

        component: 0 overlays all three channels, 1 shows red, 2 green, 3
        blue. The name is spelled "Histigram". The red-eye cursor uses the
        same setting (SetRedEyeColorComponent). Answers S_OK; E_INVALIDARG
        for another number; E_FAIL without an engine.
        """
        return _Scrivant_SetHistigramColorComponent(self, component)

    def SetRedEyeColorComponent(self, component):
        """Sets the colour component the red-eye cursor shows (0 all, 1 red, 2 green, 3 blue).

        component: 0 all three, 1 red, 2 green, 3 blue; the same setting as
        SetHistigramColorComponent. Answers S_OK; E_INVALIDARG for another
        number; E_FAIL without an engine.
        """
        return _Scrivant_SetRedEyeColorComponent(self, component)

    def DrawEllipse(self, x, y, width, height, line_width, style=_SOLID):
        """Draws the ellipse (style 0 removes it, 1 solid, the default, 2 dashed).

        x, y: the top-left corner of its bounding box, width and height its
        size, line_width the stroke, all in view pixels. There is one
        ellipse; a new one replaces it.
        Answers S_OK; E_INVALIDARG for another style, a negative size or a
        line width beyond 256; E_UNEXPECTED before AllocateBuffer; E_FAIL
        without an engine.
        """
        if style is _SOLID:
            return _Scrivant_DrawEllipse(self, x, y, width, height, line_width)
        return _Scrivant_DrawEllipse(self, x, y, width, height, line_width, style)

    def DrawRedEyeCursor(self, x, y, radius, flags):
        """Shows the red-eye cursor at (x, y) in place of the current cursor.

        x, y: its centre and radius its size, in view pixels; flags bit 0
        adds a crosshair. It shows the component of SetRedEyeColorComponent.
        Answers S_OK; E_INVALIDARG for a negative radius; E_UNEXPECTED
        before AllocateBuffer; E_FAIL without an engine.
        """
        return _Scrivant_DrawRedEyeCursor(self, x, y, radius, flags)

    def drawZigzagLine(self, unused_first, unused_second, points):
        """Draws a zigzag line through a list of (x, y) tuples; 1 when there are fewer than two.

        points: the vertices, (x, y) in view pixels. unused_first and
        unused_second are ints that are not used. The line's colour is the
        module's own, 0xFF927B1D (an olive brown); it cannot be set.
        Answers S_OK; S_FALSE (1) for fewer than two points or a points
        argument that is not a list, without drawing; E_UNEXPECTED before
        AllocateBuffer; E_FAIL without an engine.
        """
        return _Scrivant_drawZigzagLine(self, unused_first, unused_second, points)

    def DrawBrushCursor(self, x, y, outer_radius, inner_radius, line_width, argb_color, shape,
                        flags, label):
        """Shows the brush cursor at (x, y) with a unicode label (u"" for none).

        x, y: its centre; outer_radius, inner_radius and line_width in view
        pixels. argb_color: an argb int, the colour packed as 0xAARRGGBB
        (signed: 0xFF000000 is passed as -16777216). shape: 0 circle, 1
        square. flags bit 0 adds a crosshair. label: unicode, drawn beside
        the cursor; a str raises TypeError.
        Answers S_OK; E_INVALIDARG for values it cannot draw; E_UNEXPECTED
        before AllocateBuffer; E_FAIL without an engine.
        """
        return _Scrivant_DrawBrushCursor(self, x, y, outer_radius, inner_radius,
                                         line_width, argb_color, shape, flags, label)

    def DrawSpotRemovalCursor(self, x, y, radius, flags):
        """Shows the spot-removal cursor at (x, y) in place of the current cursor.

        x, y: its centre and radius its size, in view pixels; flags bit 0
        adds a crosshair. Answers S_OK; E_INVALIDARG for a negative radius;
        E_UNEXPECTED before AllocateBuffer; E_FAIL without an engine.
        """
        return _Scrivant_DrawSpotRemovalCursor(self, x, y, radius, flags)

    def DrawSpotRemovalEllipse(self, center_x, center_y, radius_x, radius_y, argb, line_width,
                               filled, center_handle):
        """Draws a spot-removal ellipse; argb is an (alpha, red, green, blue) tuple.

        center_x, center_y, radius_x, radius_y: floats, in view pixels.
        argb: an argb tuple (alpha, red, green, blue); a tuple that does not
        read as four ints draws with what it gives, the rest 0. line_width:
        the stroke in view pixels. filled: fill it with the colour.
        center_handle: draw a handle at the centre.
        Answers S_OK; E_INVALIDARG for values it cannot draw; E_UNEXPECTED
        before AllocateBuffer; E_FAIL without an engine.
        """
        return _Scrivant_DrawSpotRemovalEllipse(self, center_x, center_y, radius_x,
                                                radius_y, argb, line_width, filled,
                                                center_handle)

    def DrawArrow(self, tip_x, tip_y, angle, argb):
        """Draws an arrow to (tip_x, tip_y) at angle degrees; argb is (alpha, red, green, blue).

        tip_x, tip_y: where it points, in view pixels. angle: its direction
        in degrees counter-clockwise from pointing right. It is 32 pixels
        long. argb: an argb tuple (alpha, red, green, blue).
        Answers S_OK; E_UNEXPECTED before AllocateBuffer; E_FAIL without an
        engine.
        """
        return _Scrivant_DrawArrow(self, tip_x, tip_y, angle, argb)

    def DrawToneCurve(self, levels, width, height):
        """Draws the tone curve of a list of 256 output levels in a width x height graph.

        levels: a list of at least 256 ints, the output level (0 to 255) of
        each input level; input i is drawn at x = i * width / 255 and its
        level at y = height - level * height / 255 (at most height - 1), in
        graph pixels: width 255 and height 256 fill the 256 x 256 graph. The
        curve lies over the histogram.
        Answers S_OK; E_INVALIDARG when levels is not such a list;
        E_POINTER when memory runs out; E_FAIL without an engine.
        """
        return _Scrivant_DrawToneCurve(self, levels, width, height)

    def SetToneCurveColor(self, bgra):
        """Sets the tone curve's colour, a (blue, green, red, alpha) tuple.

        bgra: a bgra tuple, the bytes in the order the engine reads them,
        each taken modulo 256. It applies to the next DrawToneCurve.
        Answers S_OK; E_FAIL without an engine.
        """
        return _Scrivant_SetToneCurveColor(self, bgra)

    def SetHistogramColor(self, bars_bgra, background_bgra):
        """Sets the histogram's bar and background colours, (blue, green, red, alpha) tuples.

        bars_bgra: the bars; background_bgra: the graph's background, which
        CleanDrawGraph clears to. Both are bgra tuples, the bytes in the
        order the engine reads them, each taken modulo 256. They apply to
        what is drawn next. Answers S_OK; E_FAIL without an engine.
        """
        return _Scrivant_SetHistogramColor(self, bars_bgra, background_bgra)

    def SaveGraphToImage(self, path, what):
        """Saves u"graph" or u"view" as a PNG file at the unicode path.

        path: unicode, the file to write (written beside it and renamed, so
        a failed save leaves the earlier file whole). what: u"graph" for the
        256 x 256 graph, u"view" for the photo with the overlay layer over
        it. A str for either raises TypeError.
        Answers S_OK; E_INVALIDARG for another what or an empty path;
        E_UNEXPECTED for u"view" before InitBuffer; E_ACCESSDENIED or E_FAIL
        when the file cannot be written; E_FAIL without an engine.
        """
        return _Scrivant_SaveGraphToImage(self, path, what)

    def g_fnCreateBitmapFromStream(self, data):
        """Decodes image file bytes (a str) into a Gdiplus::Bitmap pointer object, or None.

        data: the bytes of a whole image file (PNG, JPEG, GIF, BMP, TIFF,
        ...); the format is found from the bytes. The bitmap belongs to the
        caller (the pointer object does not own it). None when the bytes do
        not decode. Needs no engine.
        """
        return _Scrivant_g_fnCreateBitmapFromStream(self, data)

    def GetBitmapFromImageFile(self, path, max_width, max_height):
        """Loads an image file as [blue, green, red, alpha, ...] rows from the top, or None.

        path: the image file (unicode, or a str in the default encoding).
        max_width, max_height: in pixels; a larger image is shrunk to fit,
        each side limited on its own (the aspect ratio is not kept: compute
        the maxima that keep it). The answer is a list of 4 ints (0 to 255)
        a pixel, blue, green, red, alpha, left to right, rows from the top;
        None when the file cannot be opened (a diagnostic line says why) or
        decoded. Needs no engine.
        """
        return _Scrivant_GetBitmapFromImageFile(self, path, max_width, max_height)

    def UpdateSelectionMask(self, mask, zoom, region, roi, view_x, view_y, width, height,
                            invert=_NOT_INVERTED):
        """Brings the selection up to date from an 8-bit mask; the [(x, y, value)] points or None.

        mask: an IImageBuffer of one byte a pixel (Host.ImageBuffer), width
        x height image pixels. zoom: view pixels per image pixel. region:
        (x, y, width, height), the visible part of the image, in image
        pixels. roi: (x, y, width, height, threshold), the part that
        changed, in image pixels, and the threshold (0.0 to 1.0 of 255)
        above which a mask byte counts as selected. view_x, view_y: the view
        position of the image's origin. invert: select what the mask leaves
        out.
        Answers the boundary points of the selection inside region and roi,
        (x, y, value) in view pixels with the mask byte, and draws them as
        marching ants; when that is done, the callable of SetUpdateMaskCB is
        told. None without an engine, for None as the mask, a size below 1,
        a mask of more than one byte a pixel or an empty roi (a diagnostic
        line says which).
        """
        if invert is _NOT_INVERTED:
            return _Scrivant_UpdateSelectionMask(self, mask, zoom, region, roi, view_x,
                                                 view_y, width, height)
        return _Scrivant_UpdateSelectionMask(self, mask, zoom, region, roi, view_x,
                                             view_y, width, height, invert)

    def UpdateIrregularLine(self, points, points_only, zoom):
        """Hands the engine the free-hand line, a list of (x, y, flags) tuples.

        points: (x, y, flags) in image pixels; flags bit 0 marks an anchor,
        drawn as a handle, bit 1 starts a new stroke. points_only: True
        replaces the points and keeps the flags where they still apply.
        zoom: view pixels per image pixel, the scale the line is drawn at.
        Answers S_OK; E_FAIL for an empty list or one that is not a list,
        and without an engine; E_INVALIDARG for too many points;
        E_UNEXPECTED before AllocateBuffer.
        """
        return _Scrivant_UpdateIrregularLine(self, points, points_only, zoom)

    def SetIrregularLineStyle(self, dashed, bgra, closed):
        """Sets how the irregular line is drawn; bgra is a (blue, green, red, alpha) tuple.

        dashed: a dashed line (marching with AddIrregularLineBGImgShift).
        bgra: a bgra tuple, the bytes in the order the engine reads them,
        each taken modulo 256. closed: join the last point to the first.
        Answers S_OK; E_FAIL without an engine.
        """
        return _Scrivant_SetIrregularLineStyle(self, dashed, bgra, closed)

    def AddIrregularLineBGImgShift(self):
        """Advances the dash pattern of the line and the selection boundary by one step.

        Call it on a timer for marching ants. Answers S_OK; E_UNEXPECTED
        before AllocateBuffer; E_FAIL without an engine.
        """
        return _Scrivant_AddIrregularLineBGImgShift(self)

    def TransformMaskPoints(self, squares, scale, limit_x, limit_y, offset_x, offset_y):
        """Transforms (x, y, side) squares and clips them to the limits; a list, or None.

        squares: a list of (x, y, side) tuples, each a square whose top-left
        corner is (x, y). scale: the engine multiplies each by it (x and y
        rounded down, side up, at least 1). offset_x, offset_y are added
        after, and each square is clipped to 0..limit_x and 0..limit_y.
        Answers the list of the (x, y, side) squares that keep a side above
        0; None without an engine or when squares is not a list.
        """
        return _Scrivant_TransformMaskPoints(self, squares, scale, limit_x, limit_y,
                                             offset_x, offset_y)

    def MaskHitTest(self, mask, x, y):
        """Whether the point (x, y) lies inside the 8-bit mask image.

        mask: an IImageBuffer of one byte a pixel (Host.ImageBuffer); x, y
        in image pixels. True when the byte there is not 0; False outside
        the image, for None (with a diagnostic line) or a mask that does not
        lock. Needs no engine.
        """
        return _Scrivant_MaskHitTest(self, mask, x, y)

    def SetUpdateMaskCB(self, callback):
        """Calls callback("MASK_UPDATE_COMPLETE", u"0x..") when a mask update completes.

        callback: a callable taking two arguments, or None to stop the
        notices. It is not checked here: something that cannot be called
        is accepted, and each notice then prints a TypeError from the
        engine's thread. It is called on the engine's thread, with the
        update's sequence number in hex (u"0x1", u"0x2", ...).
        Answers True when it is registered; False without an engine.
        """
        return _Scrivant_SetUpdateMaskCB(self, callback)

    def CleanDrawGraph(self):
        """Clears the graph to its background colour.

        The background of SetHistogramColor; what the graph remembers goes
        too. Answers S_OK; E_FAIL without an engine.
        """
        return _Scrivant_CleanDrawGraph(self)

    def HideAllPoints(self):
        """Removes the cursor, the ellipses and the arrows from the view.

        The selection boundary and the lines stay. Answers S_OK;
        E_UNEXPECTED before AllocateBuffer; E_FAIL without an engine.
        """
        return _Scrivant_HideAllPoints(self)


_Scrivant.Scrivant_swigregister(Scrivant)


class CHistogramDist(object):
    """A reference-counted holder of one HistogramDist record; the proxy owns the holder.

    Host.FillHistogram(holder.m_pHisdist, pixels) fills the record, and
    Scrivant.DrawHistogramGraphByStructure(holder) draws it.
    """

    m_pHisdist = property(_Scrivant.CHistogramDist_m_pHisdist_get,
                          _Scrivant.CHistogramDist_m_pHisdist_set,
                          doc="The HistogramDist * record the holder owns, or None.")

    def __init__(self):
        """Makes a holder with a zero-filled record and a count of 1."""
        this = _Scrivant.new_CHistogramDist()
        try:
            self.this.append(this)
        except AttributeError:
            self.this = this

    __swig_destroy__ = _Scrivant.delete_CHistogramDist
    __repr__ = _proxy_repr
    thisown = property(lambda self: self.this.own(), lambda self, flag: self.this.own(flag),
                       doc="Whether collecting this object deletes the holder.")

    def AddRef(self):
        """Adds a reference; returns the new count."""
        return _CHistogramDist_AddRef(self)

    def Release(self):
        """Drops a reference; returns the new count, 0 when the holder was destroyed."""
        return _CHistogramDist_Release(self)


_Scrivant.CHistogramDist_swigregister(CHistogramDist)
