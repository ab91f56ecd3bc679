"""Stand-in for the application's host module.

CoInitialize() / CoUninitialize() enter and leave the calling thread's COM
apartment. ImageBuffer(width, height, bytes_per_pixel, data=None) is an image
handed to other modules as an IImageBuffer pointer object; data, when given,
is a byte string (under Python 3 also any C-contiguous buffer, such as a
bytearray) of width * height * bytes_per_pixel pixel bytes, rows from the top.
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
# for what they are, a docstring whose first line says what the call does and
# whose rest says what to pass and what comes back, the C function of _Host
# called.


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
    """An image owning its pixel bytes, counting how often it is locked.

    Its pointer object (the proxy itself, or its "this") is the IImageBuffer
    that Scrivant.UpdateSelectionMask and Scrivant.MaskHitTest take: a mask
    is an image of one byte a pixel, 0 for unselected.
    """

    def __init__(self, width, height, bytes_per_pixel, data=None):
        """Makes the image; data is a byte string of all its pixel bytes, or None for zeros.

        width, height: in pixels; bytes_per_pixel: 1 for a mask. data: a
        byte string (str under 2.7, bytes or any C-contiguous buffer under
        Python 3) of width x height x bytes_per_pixel bytes, rows from the
        top, copied into the image. Raises ValueError for negative sizes, sizes whose
        bytes an int cannot count, or data of another length.
        """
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
                      doc="The pixel bytes; set as many bytes to replace them.")
    lock_count = property(_Host.ImageBuffer_GetLockCount, doc="LockBuffer calls so far.")
    unlock_count = property(_Host.ImageBuffer_GetUnlockCount, doc="UnlockBuffer calls so far.")

    def set_lock_behaviour(self, behaviour):
        """Makes LockBuffer lock normally, fail, or give a null buffer (LOCK_* above)."""
        _Host.ImageBuffer_SetLockBehaviour(self, behaviour)


_Host.ImageBuffer_swigregister(ImageBuffer)


def live_images():
    """How many images exist now: an image outlives its delete while a call runs on it."""
    return _Host.live_images()


class IntArray(object):
    """An int * array owning a copy of the values it was made from.

    What Scrivant.DrawHistogramGraphRGB takes for each channel.
    """

    def __init__(self, values):
        """Makes the array from values, a sequence of ints (each fits in 32 bits).

        The array holds a copy: changing values afterwards changes nothing.
        Raises TypeError when values is not a sequence of ints,
        OverflowError for a value beyond 32 bits.
        """
        this = _Host.new_IntArray(values)
        try:
            self.this.append(this)
        except AttributeError:
            self.this = this

    __swig_destroy__ = _Host.delete_IntArray


_Host.IntArray_swigregister(IntArray)

def FillHistogram(record, pixels):
    """Fills a HistogramDist record from a pixel list, as the application's component does.

    record: the HistogramDist pointer object of a Scrivant.CHistogramDist
    (holder.m_pHisdist). pixels: a list of ints, 4 a pixel in the order
    blue, green, red, alpha, each 0 to 255, as
    Scrivant.GetBitmapFromImageFile returns it. The record gets the red,
    green and blue counts of the pixels, the luma counts (0.299 R +
    0.587 G + 0.114 B) in fourthBins, scaleBase = the number of pixels and
    channelPeak = each channel's largest count; the rest of it is kept.
    Returns None; raises ValueError for None as the record, a length that
    is not a multiple of 4 or a value outside 0 to 255, TypeError for
    pixels that are not a sequence of ints.
    """
    return _Host.FillHistogram(record, pixels)
