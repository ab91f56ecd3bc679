"""Stand-in for the application's host module.

CoInitialize() / CoUninitialize() enter and leave the calling thread's COM
apartment. ImageBuffer(width, height, bytes_per_pixel, data=None) is an image
handed to other modules as an IImageBuffer pointer object; data, when given,
is a str of width * height * bytes_per_pixel pixel bytes, rows from the top.
"""
import _Host

CoInitialize = _Host.CoInitialize
CoUninitialize = _Host.CoUninitialize

# What LockBuffer does (ImageBuffer.set_lock_behaviour).
LOCK_NORMALLY = 0
LOCK_FAILS = 1
LOCK_GIVES_NULL_BUFFER = 2


class ImageBuffer(object):
    """An image owning its pixel bytes, counting how often it is locked."""

    def __init__(self, width, height, bytes_per_pixel, data=None):
        this = _Host.new_ImageBuffer(width, height, bytes_per_pixel, data)
        try:
            self.this.append(this)
        except AttributeError:
            self.this = this

    __swig_destroy__ = _Host.delete_ImageBuffer

    width = property(_Host.ImageBuffer_GetWidth)
    height = property(_Host.ImageBuffer_GetHeight)
    bytes_per_pixel = property(_Host.ImageBuffer_GetBytesPerPixel)
    pixels = property(_Host.ImageBuffer_GetPixels, _Host.ImageBuffer_SetPixels,
                      doc="The pixel bytes; set a str of the same size to replace them.")
    lock_count = property(_Host.ImageBuffer_GetLockCount)
    unlock_count = property(_Host.ImageBuffer_GetUnlockCount)

    def set_lock_behaviour(self, behaviour):
        """LOCK_NORMALLY, LOCK_FAILS or LOCK_GIVES_NULL_BUFFER."""
        _Host.ImageBuffer_SetLockBehaviour(self, behaviour)


_Host.ImageBuffer_swigregister(ImageBuffer)
