"""Python face of the _Scrivant extension module.

A Scrivant object draws overlays, histograms and tone curves through the
application's draw engine:

    import Scrivant
    s = Scrivant.Scrivant()
    s.AllocateBuffer()
"""
import _Scrivant

_OMITTED = object()


def _proxy_repr(self):
    # A proxy made without its constructor has no "this"; its text says so.
    this = getattr(self, "this", None)
    what = "proxy of %r" % (this,) if this is not None else "no native object"
    return "<%s.%s; %s>" % (self.__class__.__module__, self.__class__.__name__, what)


class Scrivant(object):
    """The drawing object; it owns its native object and deletes it when it goes."""

    def __init__(self):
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
        return _Scrivant.Scrivant_Uninitialize(self)

    def InitBuffer(self, data, first, second, text=_OMITTED):
        if text is _OMITTED:
            return _Scrivant.Scrivant_InitBuffer(self, data, first, second)
        return _Scrivant.Scrivant_InitBuffer(self, data, first, second, text)

    def AllocateBuffer(self):
        return _Scrivant.Scrivant_AllocateBuffer(self)

    def ReleaseBuffer(self):
        return _Scrivant.Scrivant_ReleaseBuffer(self)


_Scrivant.Scrivant_swigregister(Scrivant)
