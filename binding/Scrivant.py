"""Python face of the _Scrivant extension module.

A Scrivant object draws overlays, histograms and tone curves through the
application's draw engine:

    import Scrivant
    s = Scrivant.Scrivant()
    s.AllocateBuffer()
"""
import _Scrivant

# Every method of a proxy class is written the same way, so that help() says
# what to pass:
#
#     def Method(self, what_it_is, ...):
#         """One line: what the call does, and the units or forms it takes."""
#         return _Class_Method(self, what_it_is, ...)
#
# - Parameters are named for what they are (x, width, line_width, argb), in
#   lower case with underscores, in the order of the native method; a string
#   with its length is one parameter, the str.
# - A last parameter that the native method may leave out (the shorter form of
#   an overloaded function) defaults to _OMITTED and, when omitted, is left
#   out of the call, so that the function picks its shorter form.
# - The C functions of _Scrivant keep no docstrings; the proxy's are the help.
# - _Class_Method is _Scrivant.Class_Method, a global of this module: a global
#   is found with one dictionary lookup, the attribute of a module with more,
#   and the methods are called often.

for _name in dir(_Scrivant):
    if not _name.startswith("__"):
        globals()["_" + _name] = getattr(_Scrivant, _name)
del _name


class _Omitted(object):
    """The default of a parameter that is left out of the call."""

    def __repr__(self):
        return "<left out>"


_OMITTED = _Omitted()


def _proxy_repr(self):
    # A proxy made without its constructor has no "this"; its text says so.
    this = getattr(self, "this", None)
    what = "proxy of %r" % (this,) if this is not None else "no native object"
    return "<%s.%s; %s>" % (self.__class__.__module__, self.__class__.__name__, what)


class Scrivant(object):
    """The drawing object; it owns its native object and deletes it when it goes."""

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
        """Lets the draw engine go; later engine calls answer E_FAIL. Returns 0."""
        return _Scrivant_Uninitialize(self)

    def InitBuffer(self, pixels, width, height, pixel_format=_OMITTED):
        """Gives the engine the photo: a str of width x height pixels, "BGRA" or "GRAY"."""
        if pixel_format is _OMITTED:
            return _Scrivant_InitBuffer(self, pixels, width, height)
        return _Scrivant_InitBuffer(self, pixels, width, height, pixel_format)

    def AllocateBuffer(self):
        """Creates the overlay layer at the view's size, transparent."""
        return _Scrivant_AllocateBuffer(self)

    def ReleaseBuffer(self):
        """Frees the overlay layer and the photo."""
        return _Scrivant_ReleaseBuffer(self)

    def DrawTmpGraph(self):
        """Draws the quarter grid and the identity diagonal over the graph."""
        return _Scrivant_DrawTmpGraph(self)

    def DrawHistogramGraphRGB(self, red, green, blue, count, peak):
        """Draws count bins of three int * arrays (e.g. Host.IntArray) scaled to peak."""
        return _Scrivant_DrawHistogramGraphRGB(self, red, green, blue, count, peak)

    def DrawHistogramGraphByStructure(self, histogram):
        """Draws the histogram of a CHistogramDist's record, its scale worked out from it."""
        return _Scrivant_DrawHistogramGraphByStructure(self, histogram)

    def SetHistigramColorComponent(self, component):
        """Sets the channels the histogram shows (0 all, 1 red, 2 green, 3 blue)."""
        return _Scrivant_SetHistigramColorComponent(self, component)

    def SetRedEyeColorComponent(self, component):
        """Sets the colour component the red-eye cursor shows (0 all, 1 red, 2 green, 3 blue)."""
        return _Scrivant_SetRedEyeColorComponent(self, component)

    def DrawEllipse(self, x, y, width, height, line_width, style=_OMITTED):
        """Draws the ellipse (style 0 removes it, 1 solid, the default, 2 dashed)."""
        if style is _OMITTED:
            return _Scrivant_DrawEllipse(self, x, y, width, height, line_width)
        return _Scrivant_DrawEllipse(self, x, y, width, height, line_width, style)

    def DrawRedEyeCursor(self, x, y, radius, flags):
        """Shows the red-eye cursor at (x, y) in place of the current cursor."""
        return _Scrivant_DrawRedEyeCursor(self, x, y, radius, flags)

    def drawZigzagLine(self, unused_first, unused_second, points):
        """Draws a zigzag line through a list of (x, y) tuples; 1 when there are fewer than two."""
        return _Scrivant_drawZigzagLine(self, unused_first, unused_second, points)

    def DrawBrushCursor(self, x, y, outer_radius, inner_radius, line_width, argb_color, shape,
                        flags, label):
        """Shows the brush cursor at (x, y) with a unicode label (u"" for none)."""
        return _Scrivant_DrawBrushCursor(self, x, y, outer_radius, inner_radius,
                                         line_width, argb_color, shape, flags, label)

    def DrawSpotRemovalCursor(self, x, y, radius, flags):
        """Shows the spot-removal cursor at (x, y) in place of the current cursor."""
        return _Scrivant_DrawSpotRemovalCursor(self, x, y, radius, flags)

    def DrawSpotRemovalEllipse(self, center_x, center_y, radius_x, radius_y, argb, line_width,
                               filled, center_handle):
        """Draws a spot-removal ellipse; argb is an (alpha, red, green, blue) tuple."""
        return _Scrivant_DrawSpotRemovalEllipse(self, center_x, center_y, radius_x,
                                                radius_y, argb, line_width, filled,
                                                center_handle)

    def DrawArrow(self, tip_x, tip_y, angle, argb):
        """Draws an arrow to (tip_x, tip_y) at angle degrees; argb is (alpha, red, green, blue)."""
        return _Scrivant_DrawArrow(self, tip_x, tip_y, angle, argb)

    def DrawToneCurve(self, levels, width, height):
        """Draws the tone curve of a list of 256 output levels in a width x height graph."""
        return _Scrivant_DrawToneCurve(self, levels, width, height)

    def SetToneCurveColor(self, bgra):
        """Sets the tone curve's colour, a (blue, green, red, alpha) tuple."""
        return _Scrivant_SetToneCurveColor(self, bgra)

    def SetHistogramColor(self, bars_bgra, background_bgra):
        """Sets the histogram's bar and background colours, (blue, green, red, alpha) tuples."""
        return _Scrivant_SetHistogramColor(self, bars_bgra, background_bgra)

    def SaveGraphToImage(self, path, what):
        """Saves u"graph" or u"view" as a PNG file at the unicode path."""
        return _Scrivant_SaveGraphToImage(self, path, what)

    def g_fnCreateBitmapFromStream(self, data):
        """Decodes image file bytes (a str) into a Gdiplus::Bitmap pointer object, or None."""
        return _Scrivant_g_fnCreateBitmapFromStream(self, data)

    def GetBitmapFromImageFile(self, path, max_width, max_height):
        """Loads an image file as [blue, green, red, alpha, ...] rows from the top, or None."""
        return _Scrivant_GetBitmapFromImageFile(self, path, max_width, max_height)

    def UpdateSelectionMask(self, mask, zoom, region, roi, view_x, view_y, width, height,
                            invert=_OMITTED):
        """Brings the selection up to date from an 8-bit mask; the [(x, y, value)] points or None."""
        if invert is _OMITTED:
            return _Scrivant_UpdateSelectionMask(self, mask, zoom, region, roi, view_x,
                                                 view_y, width, height)
        return _Scrivant_UpdateSelectionMask(self, mask, zoom, region, roi, view_x,
                                             view_y, width, height, invert)

    def UpdateIrregularLine(self, points, points_only, zoom):
        """Hands the engine the free-hand line, a list of (x, y, flags) tuples."""
        return _Scrivant_UpdateIrregularLine(self, points, points_only, zoom)

    def SetIrregularLineStyle(self, dashed, bgra, closed):
        """Sets how the irregular line is drawn; bgra is a (blue, green, red, alpha) tuple."""
        return _Scrivant_SetIrregularLineStyle(self, dashed, bgra, closed)

    def AddIrregularLineBGImgShift(self):
        """Advances the dash pattern of the line and the selection boundary by one step."""
        return _Scrivant_AddIrregularLineBGImgShift(self)

    def TransformMaskPoints(self, squares, scale, limit_x, limit_y, offset_x, offset_y):
        """Transforms (x, y, side) squares and clips them to the limits; a list, or None."""
        return _Scrivant_TransformMaskPoints(self, squares, scale, limit_x, limit_y,
                                             offset_x, offset_y)

    def MaskHitTest(self, mask, x, y):
        """Whether the point (x, y) lies inside the 8-bit mask image."""
        return _Scrivant_MaskHitTest(self, mask, x, y)

    def SetUpdateMaskCB(self, callback):
        """Calls callback("MASK_UPDATE_COMPLETE", u"0x..") when a mask update completes."""
        return _Scrivant_SetUpdateMaskCB(self, callback)

    def CleanDrawGraph(self):
        """Clears the graph to its background colour."""
        return _Scrivant_CleanDrawGraph(self)

    def HideAllPoints(self):
        """Removes the cursor, the ellipses and the arrows from the view."""
        return _Scrivant_HideAllPoints(self)


_Scrivant.Scrivant_swigregister(Scrivant)


class CHistogramDist(object):
    """A reference-counted holder of one HistogramDist record; it owns the holder."""

    m_pHisdist = property(_Scrivant.CHistogramDist_m_pHisdist_get,
                          _Scrivant.CHistogramDist_m_pHisdist_set,
                          doc="The HistogramDist * record the holder owns, or None.")

    def __init__(self):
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
