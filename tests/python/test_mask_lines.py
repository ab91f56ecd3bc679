"""The irregular line, the transformed mask points and the zigzag line, against
the recording engine registered for the process."""
import gc
import unittest

from scrivant_testing import (E_FAIL, E_INVALIDARG, ViewTestCase, run_short_of_address_space,
                              skip_under_address_sanitizer)

ZIGZAG_COLOUR = 0xFF927B1D


class ShrinkingInt(object):
    """An element whose conversion empties the list it is read from."""

    def __init__(self, points):
        self.points = points

    def __int__(self):
        del self.points[:]
        return 5

    __index__ = __int__  # what Python 3.10 and later call for an integer


class IrregularLineTest(ViewTestCase):
    def test_points_and_flags_reach_the_engine(self):
        class PointList(list):
            pass

        two = [(1, 2, 3), (4, 5, 6)]
        # (points, points only, what reaches the engine)
        rows = [
            (two, True, ("UpdateIrregularLinePoints", [[1, 2, 4, 5], 2])),
            (two, False, ("UpdateIrregularLine", [[1, 2, 4, 5], [3, 6], 2, 0.5])),
            ([(7, 8)], False, ("UpdateIrregularLine", [[0, 0], [0], 1, 0.5])),
            # A flag out of the byte range leaves its preset 0 (257 is not 1).
            ([(1, 2, 257), 5, (3, 4, 255), (6, 7, -1)], False,
             ("UpdateIrregularLine", [[1, 2, 0, 0, 3, 4, 6, 7], [0, 0, 255, 0], 4, 0.5])),
            (PointList([(9, -9, 1)]), 1, ("UpdateIrregularLinePoints", [[9, -9], 1])),
        ]
        for points, points_only, call in rows:
            self.assertEqual(self.checked(self.view.UpdateIrregularLine, points, points_only, 0.5),
                             0, points)
            self.assertEqual(self.calls(), [call], points)

    def test_unusable_lists_do_not_reach_the_engine(self):
        for points in ([], ((1, 2, 3),), None, "abc"):
            self.assertEqual(self.checked(self.view.UpdateIrregularLine, points, False, 1.0),
                             E_FAIL, points)
        self.assertEqual(self.calls(), [])

    def test_a_list_emptied_while_it_is_read(self):
        points = [(1, 2, 3), (4, 5, 6)]
        points[0] = (ShrinkingInt(points), 2, 3)
        self.assertEqual(self.checked(self.view.UpdateIrregularLine, points, True, 1.0), 0)
        self.assertEqual(self.calls(), [("UpdateIrregularLinePoints", [[5, 2, 0, 0], 2])])

    def test_engine_codes(self):
        self.engine.set_result("UpdateIrregularLine", E_INVALIDARG)
        self.engine.set_result("AddIrregularLineBGImgShift", -7)
        self.assertEqual(self.view.UpdateIrregularLine([(1, 2, 3)], False, 1.0), E_INVALIDARG)
        self.assertEqual(self.view.AddIrregularLineBGImgShift(), -7)
        self.assertEqual([op for op, _ in self.calls()],
                         ["UpdateIrregularLine", "AddIrregularLineBGImgShift"])


class TransformMaskPointsTest(ViewTestCase):
    def transform(self, record, offsets, limits=(100, 100)):
        self.engine.set_points("TransformMaskPoints", [record])
        result = self.view.TransformMaskPoints([], 1.0, limits[0], limits[1], *offsets)
        self.calls()
        return result

    def test_clipping(self):
        # (record the engine returns, offsets, limits, what comes back)
        rows = [
            ((90, 10, 20), (0, 0), (100, 100), [(90, 10, 10)]),
            ((-5, 10, 20), (0, 0), (100, 100), [(0, 10, 15)]),
            ((10, -30, 20), (0, 0), (100, 100), []),
            ((10, 10, 5), (-20, 0), (100, 100), []),
            ((10, 10, 5), (3, 4), (100, 100), [(13, 14, 5)]),
            ((10, 90, 20), (0, 0), (100, 100), [(10, 90, 10)]),
            ((90, 95, 20), (0, 0), (100, 100), [(90, 95, 5)]),  # the side left by x, cut by y
            ((-5, -3, 20), (0, 0), (100, 100), [(0, 0, 12)]),
            ((-5, 10, 120), (0, 0), (100, 1000), [(0, 10, 115)]),  # one edge per axis
            ((10, 10, 5), (2147483647, 0), (100, 100), []),  # 32-bit arithmetic wraps
        ]
        for record, offsets, limits, expected in rows:
            self.assertEqual(self.transform(record, offsets, limits), expected, record)

    def test_the_two_passes_and_the_points_read(self):
        self.engine.set_points("TransformMaskPoints", [(1, 2, 3), (4, 5, 6)])
        points = [(1, 2, 3), (4, 5), "x"]
        result = self.checked(self.view.TransformMaskPoints, points, 2.5, 100, 100, 0, 0)
        self.assertEqual(result, [(1, 2, 3), (4, 5, 6)])
        self.assertEqual([gc.is_tracked(point) for point in result], [False, False])
        tail = [[1, 2, 3, 0, 0, 0, 0, 0, 0], 3, 2.5, 100, 100, 0, 0]
        self.assertEqual(self.calls(), [
            ("TransformMaskPoints", [None, 0] + tail),
            ("TransformMaskPoints", [[0] * 6, 2] + tail),
        ])

    def test_no_points_and_unusable_lists(self):
        self.assertEqual(self.view.TransformMaskPoints([], 1.0, 10, 10, 0, 0), [])
        self.assertEqual(self.calls(),
                         [("TransformMaskPoints", [None, 0, [], 0, 1.0, 10, 10, 0, 0])])
        for points in ((1, 2, 3), None, 5):
            self.assertIsNone(
                self.checked(self.view.TransformMaskPoints, points, 1.0, 10, 10, 0, 0))
        self.assertEqual(self.calls(), [])

    @skip_under_address_sanitizer
    def test_a_point_array_that_cannot_be_made_is_a_memory_error(self):
        code, words, errors = run_short_of_address_space(
            'engine.set_pass_counts("TransformMaskPoints", 0xFFFFFFFF, 0)',
            "view.TransformMaskPoints([(1, 2, 3)], 1.0, 10, 10, 0, 0)",
            "print(view.AddIrregularLineBGImgShift())")
        self.assertEqual((code, words), (0, ["MemoryError", "0"]), errors)


class ZigzagLineTest(ViewTestCase):
    def test_points_reach_the_engine_as_vertices(self):
        rows = [
            ([(1, 2), (3, 4), (5, 6)], [0, 1, 2, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 5, 6, 0, 0, 0]),
            ([(7,), (1, 2)], [0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0]),
            ([(7, "y"), 3], [0, 7, 0, 0, 0, 0] + [0] * 6),
        ]
        for points, fields in rows:
            for first, second in ((0, 0), (-5, 99)):  # not used
                self.assertEqual(self.checked(self.view.drawZigzagLine, first, second, points), 0)
                self.assertEqual(self.calls(), [("drawZigzagLine",
                                                 [fields, len(points), [ZIGZAG_COLOUR]])])

    def test_fewer_than_two_points_draw_nothing(self):
        for points in ([], [(1, 2)], (1, 2, 3), None):
            self.assertEqual(self.checked(self.view.drawZigzagLine, 0, 0, points), 1, points)
        self.assertEqual(self.calls(), [])

    def test_engine_code(self):
        self.engine.set_result("drawZigzagLine", E_INVALIDARG)
        self.assertEqual(self.view.drawZigzagLine(0, 0, [(1, 2), (3, 4)]), E_INVALIDARG)


if __name__ == "__main__":
    unittest.main()
