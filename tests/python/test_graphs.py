"""The histogram holder, the histogram and tone-curve graphs and the graph
canvas, as the user interface calls them, against the recording engine
registered for the process."""
import ctypes
import gc
import threading
import unittest

import Host
import Scrivant
import _Scrivant
from scrivant_testing import (E_POINTER, E_FAIL, E_INVALIDARG, ViewTestCase, capture_stderr,
                              registry_file)


class Record(ctypes.Structure):
    """The HistogramDist record's layout, to write a holder's record directly."""
    _fields_ = [("redBins", ctypes.c_int32 * 256), ("greenBins", ctypes.c_int32 * 256),
                ("blueBins", ctypes.c_int32 * 256), ("fourthBins", ctypes.c_int32 * 256),
                ("scaleBase", ctypes.c_int32), ("channelPeak", ctypes.c_int32 * 3),
                ("extraValues", ctypes.c_int32 * 5), ("flag", ctypes.c_uint8),
                ("extraBytes", ctypes.c_uint8 * 32)]


def record_of(holder):
    return Record.from_address(int(holder.m_pHisdist))


_libc = ctypes.CDLL(None)
_libc.malloc_usable_size.restype = ctypes.c_size_t
_libc.malloc_usable_size.argtypes = [ctypes.c_void_p]


def allocated_size(pointer_object):
    """The bytes the allocator gave for the object at the pointer object's
    address: the size asked for, rounded up to the allocator's granularity
    (exactly the size under AddressSanitizer)."""
    return _libc.malloc_usable_size(int(pointer_object))


class HolderTest(unittest.TestCase):
    def test_a_new_holder_owns_a_fresh_record(self):
        holder = Scrivant.CHistogramDist()
        self.assertTrue(holder.thisown)
        self.assertEqual(ctypes.sizeof(Record), 4168)
        # The module's record has the mirror's size, to the allocator's rounding.
        self.assertGreaterEqual(allocated_size(holder.m_pHisdist), ctypes.sizeof(Record))
        self.assertLess(allocated_size(holder.m_pHisdist), ctypes.sizeof(Record) + 32)
        record = record_of(holder)
        self.assertEqual(record.flag, 1)
        self.assertEqual(bytearray(ctypes.string_at(ctypes.addressof(record), 4132)),
                         bytearray(4132))
        self.assertEqual(bytearray(record.extraBytes), bytearray(32))
        self.assertEqual([holder.AddRef(), holder.AddRef(), holder.Release()], [2, 3, 2])

    def test_release_at_one_destroys_the_holder_once(self):
        holder = Scrivant.CHistogramDist()
        this = holder.this
        self.assertEqual(holder.Release(), 0)
        # The pointer object no longer owns nor reaches the destroyed holder.
        self.assertFalse(this.own())
        self.assertEqual(int(this), 0)
        with self.assertRaises(TypeError):
            holder.AddRef()
        del holder, this
        gc.collect()  # nothing is deleted a second time

    def test_delete_then_use_is_refused(self):
        holder = Scrivant.CHistogramDist()
        _Scrivant.delete_CHistogramDist(holder)
        for call in (holder.AddRef, holder.Release, lambda: holder.m_pHisdist):
            self.assertRaises(TypeError, call)

    def test_the_setter_takes_none_and_keeps_the_record_it_is_given(self):
        holder, donor = Scrivant.CHistogramDist(), Scrivant.CHistogramDist()
        record = donor.m_pHisdist
        donor.m_pHisdist = None  # the donor gives its record up
        self.assertIsNone(donor.m_pHisdist)
        holder.m_pHisdist = record
        self.assertEqual(holder.m_pHisdist, record)
        _Scrivant.CHistogramDist_m_pHisdist_set(None, record)  # a null holder: nothing
        with self.assertRaises(TypeError) as refused:
            _Scrivant.CHistogramDist_m_pHisdist_set(holder, 7)
        self.assertEqual(str(refused.exception),
                         "in method 'CHistogramDist_m_pHisdist_set', argument 2 of type "
                         "'HistogramDist *'")
        del donor
        gc.collect()
        self.assertEqual(record_of(holder).flag, 1)  # still alive: the holder owns it now

    def test_a_record_never_has_two_owners(self):
        first, second = Scrivant.CHistogramDist(), Scrivant.CHistogramDist()
        owned = first.m_pHisdist
        # Another holder's record, or a record that went with its holder, is
        # refused: both holders would delete it.
        with self.assertRaises(TypeError) as refused:
            second.m_pHisdist = owned
        self.assertEqual(str(refused.exception),
                         "in method 'CHistogramDist_m_pHisdist_set', argument 2 of type "
                         "'HistogramDist *'")
        self.assertEqual(first.m_pHisdist, owned)
        kept = second.m_pHisdist
        second.m_pHisdist = kept  # its own record again: nothing changes
        del first
        gc.collect()
        with self.assertRaises(TypeError):
            second.m_pHisdist = owned
        self.assertEqual(second.m_pHisdist, kept)

    def test_add_ref_from_several_threads(self):
        holder = Scrivant.CHistogramDist()
        threads = [threading.Thread(target=lambda: [holder.AddRef() for _ in range(2000)])
                   for _ in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(holder.AddRef(), 1 + 8 * 2000 + 1)


def bins(**values):
    """256 counts, 0 but for bin=count pairs given as b<index>=count."""
    counts = [0] * 256
    for name, count in values.items():
        counts[int(name[1:])] = count
    return counts


class HistogramTest(ViewTestCase):
    def draw_record(self, red=None, green=None, blue=None, fourth=None, scale_base=0,
                    channel_peak=(0, 0, 0)):
        holder = Scrivant.CHistogramDist()
        record = record_of(holder)
        for field, counts in (("redBins", red), ("greenBins", green), ("blueBins", blue),
                              ("fourthBins", fourth)):
            if counts is not None:
                getattr(record, field)[:] = counts
        record.scaleBase = scale_base
        record.channelPeak[:] = channel_peak
        self.assertEqual(self.view.DrawHistogramGraphByStructure(holder), 0)
        [(operation, arguments)] = self.calls()
        self.assertEqual(operation, "DrawHistogramGraphRGB")
        return arguments

    def test_peak_rule(self):
        spike = [19] * 256
        spike[100] = 500
        rows = [
            ("fresh record", {}, 0),
            ("scaleBase below 32: the channel peaks", dict(scale_base=31,
                                                           channel_peak=(4, 9, 2)), 9),
            ("channel peaks 0: the outer bins", dict(scale_base=31, red=bins(b254=5)), 5),
            ("clamped to scaleBase / 32", dict(scale_base=640, green=spike), 20),
            ("bin 0 looked at before bin 255",
             dict(scale_base=32, green=bins(b0=7), red=bins(b255=9)), 7),
            ("outer bins are not clamped", dict(scale_base=64, blue=bins(b1=90)), 90),
            ("bins 3 and 253 belong to the clamped part",
             dict(scale_base=6400, red=bins(b3=11, b0=50), blue=bins(b253=12)), 12),
            ("a negative peak stays", dict(channel_peak=(-3, -5, -4), red=bins(b0=8)), -3),
            ("a negative clamp", dict(scale_base=-64, red=bins(b10=5, b2=6)), 6),
            ("only fourthBins", dict(scale_base=640, fourth=[100] * 256), 0),
        ]
        for name, fields, peak in rows:
            arguments = self.draw_record(**fields)
            self.assertEqual(arguments[3:], [256, peak], name)
        # The record's three channels reach the engine; fourthBins never does.
        self.assertEqual(self.draw_record(red=list(range(256)), green=[1] * 256, blue=[2] * 256,
                                          fourth=[3] * 256)[:3],
                         [list(range(256)), [1] * 256, [2] * 256])

    def test_by_structure_runs_without_the_lock_on_a_stable_record(self):
        holder = Scrivant.CHistogramDist()
        record_of(holder).redBins[10] = 4
        record_of(holder).channelPeak[0] = 4
        seen = []

        def meanwhile(lock_was_held):
            # Another thread refills and deletes the holder while the engine draws.
            seen.append(lock_was_held)
            record_of(holder).redBins[10] = 99
            record_of(holder).channelPeak[0] = 99
            _Scrivant.delete_CHistogramDist(holder)

        self.engine.set_histogram_draw_hook(meanwhile)
        self.assertEqual(self.view.DrawHistogramGraphByStructure(holder), 0)
        self.engine.set_histogram_draw_hook(None)
        self.assertEqual(seen, [False])
        [(_, arguments)] = self.calls()
        self.assertEqual(arguments[0], bins(b10=4))
        self.assertEqual(arguments[3:], [256, 4])

    def test_by_structure_without_holder_or_record(self):
        holder = Scrivant.CHistogramDist()
        holder.m_pHisdist = None
        with registry_file({"DumpMsg": 1}):
            view = Scrivant.Scrivant()
        with capture_stderr() as output:
            self.assertEqual(view.DrawHistogramGraphByStructure(None), E_POINTER)
            self.assertEqual(view.DrawHistogramGraphByStructure(holder), E_POINTER)
        self.assertEqual([line for line in output.lines() if line.strip()], [
            "[Scrivant] Scrivant::DrawHistogramGraphByStructure Null Pointer : ptrHistgramDist",
            "[Scrivant] Scrivant::DrawHistogramGraphByStructure Null Pointer : "
            "ptrHistgramDist->m_pHisdist",
        ])
        self.assertEqual(self.calls(), [])

    def test_rgb_arrays_reach_the_engine_as_given(self):
        red, green = Host.IntArray(range(256)), Host.IntArray([5] * 256)
        self.assertEqual(self.view.DrawHistogramGraphRGB(red, green, None, 256, 77), 0)
        self.assertEqual(self.calls(), [("DrawHistogramGraphRGB",
                                         [list(range(256)), [5] * 256, None, 256, 77])])
        with self.assertRaises(TypeError) as refused:
            self.view.DrawHistogramGraphRGB(red, green, [1, 2], 256, 77)
        self.assertEqual(str(refused.exception),
                         "in method 'Scrivant_DrawHistogramGraphRGB', argument 4 of type 'int *'")

    def test_filled_from_pixels_by_the_host(self):
        # Two pixels (blue, green, red, alpha): the host's component counts them.
        holder = Scrivant.CHistogramDist()
        Host.FillHistogram(holder.m_pHisdist, [10, 20, 30, 255, 10, 200, 250, 0])
        record = record_of(holder)
        self.assertEqual((record.blueBins[10], record.greenBins[20], record.greenBins[200],
                          record.redBins[30], record.redBins[250]), (2, 1, 1, 1, 1))
        self.assertEqual((record.scaleBase, list(record.channelPeak)), (2, [1, 1, 2]))
        self.assertEqual(sum(record.fourthBins), 2)

    def test_colours_and_component(self):
        self.assertEqual(self.checked(self.view.SetHistogramColor, (1, 2, 3, 4), (256, -1, 0)),
                         0)
        self.assertEqual(self.checked(self.view.SetToneCurveColor, (9, 8, 7, 6)), 0)
        self.assertEqual(self.view.SetHistigramColorComponent(3), 0)
        self.assertEqual(self.calls(), [
            ("SetHistogramColor", [[1, 2, 3, 4], [0, 255, 0, 0]]),
            ("SetToneCurveColor", [[9, 8, 7, 6]]),
            ("SetColorComponent", [1, [3]]),
        ])


def points_of(arguments):
    flat = arguments[0]
    return list(zip(flat[0::2], flat[1::2]))


class ToneCurveTest(ViewTestCase):
    def test_points(self):
        rows = [
            ("all 255", [255] * 256, 255, 256, [(i, 0) for i in range(256)]),
            ("all 0", [0] * 256, 255, 256, [(i, 255) for i in range(256)]),
            ("identity", list(range(256)), 510, 100,
             [(2 * i, min(100 - 100 * i // 255, 99)) for i in range(256)]),
            ("above 255", [510] * 256, 255, 255, [(i, -255) for i in range(256)]),
            ("longer list", [255] * 256 + ["not read"], 255, 256, [(i, 0) for i in range(256)]),
            ("no overflow", [2 ** 31 - 1] * 256, 2 ** 31 - 1, 2 ** 31 - 1,
             [((2 ** 31 - 1) * i // 255, -2 ** 31) for i in range(256)]),
        ]
        for name, levels, width, height, points in rows:
            self.assertEqual(self.checked(self.view.DrawToneCurve, levels, width, height), 0,
                             name)
            [(operation, arguments)] = self.calls()
            self.assertEqual(operation, "DrawToneCurve")
            self.assertEqual(points_of(arguments), points, name)
        self.assertEqual(points_of(arguments)[:2], [(0, -2 ** 31), (8421504, -2 ** 31)])

    def test_identity_end_points(self):
        self.view.DrawToneCurve(list(range(256)), 510, 100)
        points = points_of(self.calls()[0][1])
        self.assertEqual((points[0], points[255]), ((0, 99), (510, 0)))

    def test_bad_levels_are_refused_before_anything_is_drawn(self):
        rows = [
            ("short list", [0] * 255),
            ("tuple", tuple([0] * 256)),
            ("None", None),
            ("a str item", [0] * 100 + ["x"] + [0] * 155),
            ("a float item", [0.5] * 256),
            ("a long beyond 32 bits", [2 ** 31] * 256),
        ]
        for name, levels in rows:
            self.assertEqual(self.checked(self.view.DrawToneCurve, levels, 255, 256),
                             E_INVALIDARG, name)
        self.assertEqual(self.calls(), [])


class CanvasTest(ViewTestCase):
    def test_forwards(self):
        self.engine.set_result("SaveGraphToImage", E_FAIL)
        self.assertEqual(self.view.DrawTmpGraph(), 0)
        self.assertEqual(self.view.CleanDrawGraph(), 0)
        self.assertEqual(self.view.SaveGraphToImage(u"g\u00e9.png", u"graph"), E_FAIL)
        self.assertEqual(self.calls(), [("DrawTmpGraph", []), ("CleanDrawGraph", []),
                                        ("SaveGraphToImage", [u"g\u00e9.png", u"graph"])])

    def test_save_takes_unicode_only(self):
        for args in ((b"graph.png", u"graph"), (u"graph.png", b"graph"), (None, u"graph"),
                     (u"graph.png", None)):
            with self.assertRaises(TypeError) as refused:
                self.view.SaveGraphToImage(*args)
            self.assertEqual(str(refused.exception), "Unicode string expected")
        self.assertEqual(self.calls(), [])

    def test_save_refuses_a_zero_character(self):
        # Cut at the zero, the path would name another file.
        for args in ((u"a.png\x00.txt", u"graph"), (u"a.png", u"graph\x00.png")):
            self.assertEqual(self.view.SaveGraphToImage(*args), E_INVALIDARG)
        self.assertEqual(self.calls(), [])


if __name__ == "__main__":
    unittest.main()
