"""What every method that calls the engine shares, against the recording
engine registered for the process: without an engine it answers E_FAIL, None
or False, prints nothing and reaches nothing; the methods whose engine calls
take long let the interpreter lock go for them."""
import unittest

import Host
import Scrivant
from scrivant_testing import E_FAIL, ViewTestCase, capture_stderr

# 2.7's long, where a caller may still hand one; int under Python 3.
long_int = type(2 ** 64)

REGION = (0, 1, 4, 3)
ROI = (1, 0, 2, 2, 0.5)


def selection_update(mask, *invert):
    return (mask, 2.0, REGION, ROI, 10, -20, 4, 3) + invert


# (method, arguments given the mask image, what it answers without an engine)
WITHOUT_ENGINE = [
    ("InitBuffer", lambda mask: (b"abcd", 1, 1), E_FAIL),
    ("AllocateBuffer", lambda mask: (), E_FAIL),
    ("ReleaseBuffer", lambda mask: (), E_FAIL),
    ("SetRedEyeColorComponent", lambda mask: (2,), E_FAIL),
    ("DrawEllipse", lambda mask: (1, 2, 3, 4, 5), E_FAIL),
    ("DrawEllipse", lambda mask: (1, 2, 3, 4, 5, 0), E_FAIL),
    ("DrawRedEyeCursor", lambda mask: (1, -2, 3, True), E_FAIL),
    ("DrawBrushCursor", lambda mask: (1, 2, 3, 4, 5, -1, 0, 1, u"Brush \u00e9"), E_FAIL),
    ("DrawSpotRemovalCursor", lambda mask: (5, 6, 7, 0), E_FAIL),
    ("DrawSpotRemovalEllipse",
     lambda mask: (1.5, 2.5, 3, long_int(4), (255, 1, 2, 3), 2, True, 0), E_FAIL),
    ("DrawArrow", lambda mask: (10, 20, -45, (1, 2, 3, 4)), E_FAIL),
    ("HideAllPoints", lambda mask: (), E_FAIL),
    ("DrawToneCurve", lambda mask: ([0] * 256, 1, 1), E_FAIL),
    ("SetToneCurveColor", lambda mask: ((1, 2, 3, 4),), E_FAIL),
    ("SetHistogramColor", lambda mask: ((1, 2, 3, 4), (1, 2, 3, 4)), E_FAIL),
    ("SetHistigramColorComponent", lambda mask: (1,), E_FAIL),
    ("DrawHistogramGraphRGB", lambda mask: (None, None, None, 0, 0), E_FAIL),
    ("DrawHistogramGraphByStructure", lambda mask: (Scrivant.CHistogramDist(),), E_FAIL),
    ("DrawTmpGraph", lambda mask: (), E_FAIL),
    ("CleanDrawGraph", lambda mask: (), E_FAIL),
    ("SaveGraphToImage", lambda mask: (u"graph.png", u"graph"), E_FAIL),
    ("SetIrregularLineStyle", lambda mask: (False, (9, 8, 7, 6), 7), E_FAIL),
    ("UpdateIrregularLine", lambda mask: ([(1, 2, 3)], False, 1.0), E_FAIL),
    ("UpdateIrregularLine", lambda mask: ([(1, 2, 3)], True, 1.0), E_FAIL),
    ("AddIrregularLineBGImgShift", lambda mask: (), E_FAIL),
    ("drawZigzagLine", lambda mask: (0, 0, [(1, 2), (3, 4)]), E_FAIL),
    ("TransformMaskPoints", lambda mask: ([], 1.0, 10, 10, 0, 0), None),
    ("UpdateSelectionMask", selection_update, None),
    ("UpdateSelectionMask", lambda mask: selection_update(mask, True), None),
    ("SetUpdateMaskCB", lambda mask: (lambda *args: None,), False),
]

# (method, arguments given the mask image, the engine operation held, how
# many of its calls are held, the points the engine reports, the answer)
LOCK_LET_GO = [
    ("UpdateIrregularLine", lambda mask: ([(1, 2, 3)], False, 1.0), "UpdateIrregularLine", 1,
     [], 0),
    ("UpdateIrregularLine", lambda mask: ([(1, 2, 3)], True, 1.0), "UpdateIrregularLinePoints",
     1, [], 0),
    ("TransformMaskPoints", lambda mask: ([], 1.0, 10, 10, 0, 0), "TransformMaskPoints", 1, [],
     []),
    # Both passes of a query: the first held, then the first and the second.
    ("UpdateSelectionMask", selection_update, "UpdateSelectionMask", 1, [(1, 1, 1)],
     [(1, 1, 1)]),
    ("UpdateSelectionMask", selection_update, "UpdateSelectionMask", 2, [(1, 1, 1)],
     [(1, 1, 1)]),
]


class WithoutEngineTest(ViewTestCase):
    diagnostics = True

    def test_every_engine_method_answers_its_failure_and_reaches_nothing(self):
        mask = Host.ImageBuffer(4, 3, 1)
        self.view.Uninitialize()
        self.calls()
        for method, arguments, answer in WITHOUT_ENGINE:
            with capture_stderr() as output:
                result = getattr(self.view, method)(*arguments(mask))
            self.assertEqual(result, answer, method)
            self.assertIs(type(result), type(answer), method)
            self.assertEqual(output.text, "", method)
        self.assertEqual(self.calls(), [])


class LockLetGoTest(ViewTestCase):
    def test_each_long_engine_call_runs_without_the_interpreter_lock(self):
        mask = Host.ImageBuffer(4, 3, 1)
        for method, arguments, operation, held, points, answer in LOCK_LET_GO:
            self.engine.set_points(operation, points)
            for _ in range(held):
                self.engine.hold_next(operation)
            call = lambda: getattr(self.view, method)(*arguments(mask))
            self.assertEqual(self.call_past_held_engine(call, (method, held)), answer)
            self.calls()


if __name__ == "__main__":
    unittest.main()
