"""An object deleted while a call is running on it: by Python code that the
call itself runs (an element's __int__ or __float__, a "this" property, a
callable's __del__, an engine hook) or by another thread while the call is
in the engine without the interpreter lock. The delete waits for the call:
the call ends normally on a live object, the object is deleted when it
returns, and the pointer object is refused from the delete on. Each case runs
in a child interpreter, so that a crash fails the case instead of the suite.
All drive the recording engine, registered for the child process."""
import json
import threading
import unittest

import Host
import Scrivant
import _BindingProbe
import _Host
import _Scrivant
from scrivant_testing import EngineTestCase, run_fresh

# What every case shares: one Scrivant, s, a second pointer object for it,
# other (as another module handed the object would hold), and ways for Python
# code to delete s while a call runs; end() is the way of the case. Both ways
# note how many engines are alive right after the delete (the object's engine
# goes only with the object), whether other is refused meanwhile, and which
# engine calls were made before it.
PRELUDE = """
import json
import Host, Scrivant, _BindingProbe, _RecordingEngine, _Scrivant
Host.CoInitialize()
_RecordingEngine.register()
s = Scrivant.Scrivant()
this = s.this
other = _BindingProbe.another_pointer_object(this)
holder = Scrivant.CHistogramDist()
mask = Host.ImageBuffer(4, 3, 1, b"\\x00\\xff\\xff\\x00" * 3)
seen = {}

def names():
    return [name for name, args in _RecordingEngine.take_calls()]

def note_the_delete():
    seen["alive at the delete"] = _RecordingEngine.live_engines()
    try:
        _Scrivant.Scrivant_AllocateBuffer(other)
    except TypeError as error:
        seen["other refused"] = str(error)
    seen["before the delete"] = names()

def delete(*unused):
    # Through the pointer object, then once more through the other one,
    # which deletes nothing more.
    _Scrivant.delete_Scrivant(this)
    note_the_delete()
    _Scrivant.delete_Scrivant(other)

def drop_owner(*unused):
    # The last owner goes: collecting it deletes the object.
    global s, this
    del s, this
    note_the_delete()

end = END

class Int(object):
    def __int__(self):
        end()
        return 1

    __index__ = __int__  # what Python 3.10 and later call for an integer

class Float(object):
    def __float__(self):
        end()
        return 0.5

class This(object):
    # Carries a pointer object; looking it up ends s.
    def __init__(self, carried):
        self.carried = carried

    @property
    def this(self):
        end()
        return self.carried

class DiesDeleting(object):
    def __call__(self, *args):
        pass

    def __del__(self):
        end()

class Nested(object):
    # A call on s from inside a call on s, which ends s.
    def __int__(self):
        seen["nested result"] = _Scrivant.Scrivant_DrawArrow(other, 1, 2, 3, (Int(), 0, 0, 0))
        return 1

    __index__ = __int__
"""

# After the call. Once the object is gone, other (a pointer object the delete
# did not go through) is refused as well as the pointer object and the proxy
# that the delete cleared.
EPILOGUE = """
try:
    result = CALL
except Exception as error:
    result = "%s: %s" % (type(error).__name__, error)
seen["result"] = result
seen["alive after"] = _RecordingEngine.live_engines()
seen["after the delete"] = names()
try:
    _Scrivant.Scrivant_AllocateBuffer(other)
except TypeError as error:
    seen["other once gone"] = str(error)
if "s" in globals():
    try:
        s.AllocateBuffer()
    except TypeError as error:
        seen["later use"] = str(error)
    seen["own and address"] = [this.own(), int(this)]
    seen["delete again"] = _Scrivant.delete_Scrivant(s)
seen["engine calls at the end"] = names()
print(json.dumps(seen))
"""

# (method, how Python code runs mid-call, way, set-up, call, result, the
# engine calls made after the delete). The set-up runs before the call, with
# the engine's record cleared after it. A call through other leaves the
# proxy free to go.
CASES = [
    ("SetToneCurveColor", "an element's __int__", "delete", "",
     "s.SetToneCurveColor((Int(), 2, 3, 4))", 0, ["SetToneCurveColor"]),
    ("SetToneCurveColor", "an element's __int__", "drop_owner", "",
     "_Scrivant.Scrivant_SetToneCurveColor(other, (Int(), 2, 3, 4))", 0, ["SetToneCurveColor"]),
    ("DrawArrow", "an element's __int__", "delete", "", "s.DrawArrow(1, 2, 3, (Int(), 0, 0, 0))",
     0, ["DrawArrow"]),
    ("SetHistogramColor", "an element's __int__", "delete", "",
     "s.SetHistogramColor((Int(), 0, 0, 0), (0, 0, 0, 0))", 0, ["SetHistogramColor"]),
    ("SetIrregularLineStyle", "an element's __int__", "delete", "",
     "s.SetIrregularLineStyle(True, (0, Int(), 0, 0), False)", 0, ["SetIrregularLineStyle"]),
    ("DrawSpotRemovalEllipse", "an element's __int__", "delete", "",
     "s.DrawSpotRemovalEllipse(1, 2, 3, 4, (Int(), 0, 0, 0), 1, False, False)", 0,
     ["DrawSpotRemovalEllipse"]),
    ("UpdateIrregularLine", "an element's __int__", "delete", "",
     "s.UpdateIrregularLine([(Int(), 1, 0), (2, 3, 0)], False, 1.0)", 0,
     ["UpdateIrregularLine"]),
    ("UpdateIrregularLine", "an element's __int__", "drop_owner", "",
     "_Scrivant.Scrivant_UpdateIrregularLine(other, [(Int(), 1, 0), (2, 3, 0)], False, 1.0)", 0,
     ["UpdateIrregularLine"]),
    ("drawZigzagLine", "an element's __int__", "delete", "",
     "s.drawZigzagLine(0, 0, [(Int(), 1), (2, 3)])", 0, ["drawZigzagLine"]),
    ("TransformMaskPoints", "an element's __int__", "delete",
     "_RecordingEngine.set_points('TransformMaskPoints', [(1, 1, 2)])",
     "s.TransformMaskPoints([(Int(), 1, 1)], 1.0, 10, 10, 0, 0)", [[1, 1, 2]],
     ["TransformMaskPoints", "TransformMaskPoints"]),
    ("UpdateSelectionMask", "a region element's __int__", "delete",
     "_RecordingEngine.set_points('UpdateSelectionMask', [(1, 0, 255)])",
     "s.UpdateSelectionMask(mask, 1.0, (Int(), 0, 4, 3), (0, 0, 4, 3, 0.5), 0, 0, 4, 3)",
     [[1, 0, 255]], ["UpdateSelectionMask", "UpdateSelectionMask"]),
    ("UpdateSelectionMask", "the threshold's __float__", "delete", "",
     "s.UpdateSelectionMask(mask, 1.0, (0, 0, 4, 3), (0, 0, 4, 3, Float()), 0, 0, 4, 3)", [],
     ["UpdateSelectionMask"]),
    # The delete unregisters the callback; the call, finding nothing to
    # register, unregisters it too, and so does the destructor.
    ("SetUpdateMaskCB", "the old callable's __del__", "delete",
     "s.SetUpdateMaskCB(DiesDeleting())", "s.SetUpdateMaskCB(lambda *args: None)", True,
     ["SetUpdateMaskCB", "SetUpdateMaskCB"]),
    ("DrawHistogramGraphByStructure", "a later argument's \"this\"", "delete", "",
     "s.DrawHistogramGraphByStructure(This(holder.this))",
     "TypeError: in method 'Scrivant_DrawHistogramGraphByStructure', argument 1 of type "
     "'Scrivant *'", []),
    ("DrawHistogramGraphByStructure", "the engine's hook, the lock let go", "delete",
     "_RecordingEngine.set_histogram_draw_hook(delete)",
     "s.DrawHistogramGraphByStructure(holder)", 0, ["DrawHistogramGraphRGB"]),
    ("DrawHistogramGraphRGB", "the engine's hook, the lock held", "delete",
     "levels = Host.IntArray([1] * 256); _RecordingEngine.set_histogram_draw_hook(delete)",
     "s.DrawHistogramGraphRGB(levels, levels, levels, 256, 1)", 0, ["DrawHistogramGraphRGB"]),
    ("SetToneCurveColor", "a nested DrawArrow's element's __int__", "delete", "",
     "s.SetToneCurveColor((Nested(), 2, 3, 4))", 0, ["DrawArrow", "SetToneCurveColor"]),
]

LATER_USE = "in method 'Scrivant_AllocateBuffer', argument 1 of type 'Scrivant *'"


class PythonCodeRunByTheCallTest(unittest.TestCase):
    longMessage = True

    def test_the_delete_waits_for_the_call(self):
        for method, how, way, setup, call, result, engine_calls in CASES:
            case = "%s, %s, %s" % (method, how, way)
            code = (PRELUDE.replace("END", way) + setup + "\nnames()\n" +
                    EPILOGUE.replace("CALL", call))
            status, output, errors = run_fresh(code)
            self.assertEqual(status, 0, "%s: exit %d\n%s" % (case, status, errors))
            seen = json.loads(output)
            # Deleted only once the call returned: the call ran on a live
            # object, and its engine calls were made after the delete.
            self.assertEqual(seen["alive at the delete"], 1, case)
            self.assertEqual(seen["other refused"], LATER_USE, case)
            self.assertEqual(seen["alive after"], 0, case)
            self.assertEqual(seen["other once gone"], LATER_USE, case)
            self.assertEqual(seen["result"], result, case)
            # An object whose callback is registered unregisters it at the
            # delete, so that no notice reaches Python afterwards.
            at_delete = ["SetUpdateMaskCB"] if "SetUpdateMaskCB(" in setup else []
            self.assertEqual(seen["before the delete"], at_delete, case)
            self.assertEqual(seen["after the delete"], engine_calls, case)
            self.assertEqual(seen.get("nested result", 0), 0, case)
            # What the delete went through was refused from the delete on.
            if way == "delete":
                self.assertEqual(seen["later use"], LATER_USE, case)
                self.assertEqual(seen["own and address"], [False, 0], case)
                self.assertIsNone(seen["delete again"], case)
            self.assertEqual(seen["engine calls at the end"], [], case)


class AnotherThreadTest(EngineTestCase):
    def test_a_delete_from_another_thread_waits_for_the_engine_call(self):
        # A thread is inside UpdateSelectionMask's engine call, held there by
        # the recording engine, while this thread deletes the object: through
        # its pointer object and then its proxy, or by dropping its last
        # owner while the call runs through another pointer object. A notice
        # that arrives meanwhile does not reach the callable.
        for way in ("delete", "drop_owner"):
            self.delete_during_the_engine_call(way)
            self.assertEqual(self.engine.live_engines(), 0, way)

    def delete_during_the_engine_call(self, way):
        s = Scrivant.Scrivant()
        this = s.this
        other = _BindingProbe.another_pointer_object(this)
        mask_image = Host.ImageBuffer(4, 3, 1)
        notices = []
        self.assertTrue(s.SetUpdateMaskCB(lambda *args: notices.append(args)))
        self.engine.set_points("UpdateSelectionMask", [(1, 0, 255)])
        self.engine.hold_next("UpdateSelectionMask")
        results = []
        caller = threading.Thread(target=lambda target: results.append(
            _Scrivant.Scrivant_UpdateSelectionMask(target, mask_image, 1.0, (0, 0, 4, 3),
                                                   (0, 0, 4, 3, 0.5), 0, 0, 4, 3)),
                                  args=(s if way == "delete" else other,))
        caller.start()
        self.assertTrue(self.engine.wait_held(), way)
        if way == "delete":
            self.assertIsNone(_Scrivant.delete_Scrivant(this))
            self.assertIsNone(_Scrivant.delete_Scrivant(s))
            self.assertEqual([this.own(), int(this)], [False, 0])
            with self.assertRaises(TypeError) as raised:
                s.AllocateBuffer()
            self.assertEqual(str(raised.exception), LATER_USE)
        else:
            del s, this
        with self.assertRaises(TypeError) as raised:
            _Scrivant.Scrivant_AllocateBuffer(other)
        self.assertEqual(str(raised.exception), LATER_USE, way)
        self.assertEqual(self.engine.live_engines(), 1, way)
        # The delete unregistered the callback: a notice has nowhere to go.
        self.assertFalse(self.engine.fire_mask_updated(5), way)
        self.assertTrue(self.engine.release_held(), way)
        caller.join()
        self.assertFalse(self.engine.held_call_timed_out(), way)
        self.assertEqual(results, [[(1, 0, 255)]], way)
        self.assertEqual(notices, [], way)
        self.calls()


class ImagesAndRecordsTest(unittest.TestCase):
    def test_an_image_or_record_deleted_by_python_code_of_the_call(self):
        # An image that the engine of the build tree reads, deleted by a
        # region element's __int__, through its own pointer object or
        # through another module's; a record whose holder a pixel's __int__
        # drops. Run in a child, where a use of freed memory can crash.
        code = """
            import json, Host, Scrivant, _BindingProbe, _Host
            Host.CoInitialize()
            view = Scrivant.Scrivant()
            seen = {}

            def mask():
                return Host.ImageBuffer(64, 64, 1, b"\\xff" * 4096)

            class Deletes(object):
                def __init__(self, pointer):
                    self.pointer = pointer

                def __int__(self):
                    _Host.delete_ImageBuffer(self.pointer)
                    seen.setdefault("images at the delete", []).append(Host.live_images())
                    return 0

                __index__ = __int__

            def update(image, x):
                return len(view.UpdateSelectionMask(image, 1.0, (x, 0, 64, 64),
                                                    (0, 0, 64, 64, 0.5), 0, 0, 64, 64))

            seen["points"] = [update(mask(), 0)]
            for through in ("own", "another module's"):
                image = mask()
                pointer = image.this
                if through != "own":
                    pointer = _BindingProbe.another_pointer_object(pointer)
                seen["points"].append(update(image, Deletes(pointer)))
                seen.setdefault("images after", []).append(Host.live_images())
                del image, pointer

            holder = Scrivant.CHistogramDist()
            record = holder.m_pHisdist

            class DropsHolder(object):
                def __int__(self):
                    globals().pop("holder", None)
                    return 0

                __index__ = __int__

            try:
                Host.FillHistogram(record, [DropsHolder(), 0, 0, 0] * 256)
            except TypeError as error:
                seen["fill"] = str(error)
            print(json.dumps(seen))
            """
        status, output, errors = run_fresh(code)
        self.assertEqual(status, 0, errors)
        seen = json.loads(output)
        self.assertGreater(seen["points"][0], 0)
        self.assertEqual(seen["points"], [seen["points"][0]] * 3)
        self.assertEqual(seen["images at the delete"], [1, 1])
        self.assertEqual(seen["images after"], [0, 0])
        self.assertEqual(seen["fill"],
                         "FillHistogram(): the HistogramDist record went while its pixels were read")


class ImageDeletedByAnotherThreadTest(EngineTestCase):
    def test_the_delete_waits_for_the_engine_call_reading_the_image(self):
        s = Scrivant.Scrivant()
        mask_image = Host.ImageBuffer(4, 3, 1)
        live_before = Host.live_images()
        self.engine.hold_next("UpdateSelectionMask")
        results = []
        caller = threading.Thread(target=lambda image: results.append(
            s.UpdateSelectionMask(image, 1.0, (0, 0, 4, 3), (0, 0, 4, 3, 0.5), 0, 0, 4, 3)),
                                  args=(mask_image.this,))
        caller.start()
        self.assertTrue(self.engine.wait_held())
        this = mask_image.this
        self.assertIsNone(_Host.delete_ImageBuffer(this))
        del mask_image
        self.assertEqual((Host.live_images(), int(this)), (live_before, 0))
        self.assertTrue(self.engine.release_held())
        caller.join()
        self.assertFalse(self.engine.held_call_timed_out())
        self.assertEqual(results, [[]])
        self.assertEqual(Host.live_images(), live_before - 1)
        self.calls()


if __name__ == "__main__":
    unittest.main()
