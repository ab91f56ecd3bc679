"""Stand-in for the application's host module.

CoInitialize() / CoUninitialize() enter and leave the calling thread's COM
apartment. ImageBuffer(width, height, bytes_per_pixel, data=None) is an image
handed to other modules as an IImageBuffer pointer object; data, when given,
is a str of width * height * bytes_per_pixel pixel bytes, rows from the top.
IntArray(values) is an int * array holding a copy of the values, as other
modules hand histogram channels to Scrivant.DrawHistogramGraphRGB.
FillHistogram(record, pixels) is the component that fills a HistogramDist
record (CHistogramDist.m_pHisdist) from a pixel list in the order
Scrivant.GetBitmapFromImageFile returns it (blue, green, red, alpha): the red,
green and blue counts, the luma counts (0.299 R + 0.587 G + 0.114 B) in
fourthBins, scaleBase = the number of pixels, channelPeak = each channel's
largest count.
"""
import _Host

# Functions and methods follow the pattern of Scrivant.py: parameters named
# for what they are, a one-line docstring, the C function of _Host called.


def CoInitialize():
    """Enters a COM apartment on the calling thread; returns the HRESULT (1 if already in one)."""
    return _Host.CoInitialize()


def CoUninitialize():
    """Leaves the calling thread's COM apartment, once for each CoInitialize."""
    return _Host.CoUninitialize()


# What LockBuffer does (ImageBuffer.set_lock_behaviour).
LOCK_NORMALLY = 0
LOCK_FAILS = 1
LOCK_GIVES_NULL_BUFFER = 2


class ImageBuffer(object):
    """An image owning its pixel bytes, counting how often it is locked."""

    def __init__(self, width, height, bytes_per_pixel, data=None):
        """Makes the image; data is a str of all its pixel bytes, or None for zeros."""
        this = _Host.new_ImageBuffer(width, height, bytes_per_pixel, data)
        try:
            self.this.append(this)
        except AttributeError:
            self.this = this

    __swig_destroy__ = _Host.delete_ImageBuffer

    width = property(_Host.ImageBuffer_GetWidth, doc="The width in pixels.")
    height = property(_Host.ImageBuffer_GetHeight, doc="The height in pixels.")
    bytes_per_pixel = property(_Host.ImageBuffer_GetBytesPerPixel, doc="Bytes of each pixel.")
    pixels = property(_Host.ImageBuffer_GetPixels, _Host.ImageBuffer_SetPixels,
                      doc="The pixel bytes; set a str of the same size to replace them.")
    lock_count = property(_Host.ImageBuffer_GetLockCount, doc="LockBuffer calls so far.")
    unlock_count = property(_Host.ImageBuffer_GetUnlockCount, doc="UnlockBuffer calls so far.")

    def set_lock_behaviour(self, behaviour):
        """Makes LockBuffer lock normally, fail, or give a null buffer (LOCK_* above)."""
        _Host.ImageBuffer_SetLockBehaviour(self, behaviour)


_Host.ImageBuffer_swigregister(ImageBuffer)


class IntArray(object):
    """An int * array owning a copy of the values it was made from."""

    def __init__(self, values):
        this = _Host.new_IntArray(values)
        try:
            self.this.append(this)
        except AttributeError:
            self.this = this

    __swig_destroy__ = _Host.delete_IntArray


_Host.IntArray_swigregister(IntArray)

FillHistogram = _Host.FillHistogram
