"""Lists that an element's __int__ empties or grows while a call reads them:
every list reader of both modules reads each element it still finds, holding
it, and leaves the rest as preset; a crash is the failure, so each case runs
in an interpreter of its own, against the recording engine."""
import unittest

from scrivant_testing import run_fresh

PRELUDE = """
from __future__ import print_function
import Host, Scrivant, _RecordingEngine as engine
Host.CoInitialize()
engine.register()
view = Scrivant.Scrivant()
engine.take_calls()

class Changer(object):
    '''Converts to value, emptying the list it sits in or growing it by
    enough to move the list's items elsewhere.'''
    def __init__(self, items, value, grow):
        self.items, self.value, self.grow = items, value, grow

    def __int__(self):
        if self.grow:
            self.items.extend([self.items[-1]] * 10000)
        else:
            del self.items[:]
        return self.value

    __index__ = __int__  # what Python 3.10 and later call for an integer

class Level(int):
    '''An int whose __int__ would empty its list; levels are read as ints.'''
    def __int__(self):
        del levels[:]
        return 0

    __index__ = __int__

def changing(items, grow, field=None):
    '''items with the first element (or field `field` of the first tuple)
    replaced by a Changer that converts to 7.'''
    changer = Changer(items, 7, grow)
    if field is None:
        items[0] = changer
    else:
        first = list(items[0])
        first[field] = changer
        items[0] = tuple(first)
    return items

def engine_arrays(name):
    return [args for call, args in engine.take_calls() if call == name]

try:
%s
except Exception as error:
    print("%%s: %%s" %% (type(error).__name__, error))
"""

# (what, the case's code, what it prints). A grown list is read to the size
# it had when the call started; an emptied one up to the element that
# emptied it, the records after it keeping their preset of zeros.
CASES = [
    ("IntArray, emptied",
     "a = Host.IntArray(changing([0, 1, 2], grow=False))\n"
     "view.DrawHistogramGraphRGB(a, a, a, 1, 1)\n"
     "print(engine_arrays('DrawHistogramGraphRGB')[0][0])",
     "[7]"),
    ("IntArray, grown",
     "a = Host.IntArray(changing([0, 1, 2], grow=True))\n"
     "view.DrawHistogramGraphRGB(a, a, a, 3, 1)\n"
     "print(engine_arrays('DrawHistogramGraphRGB')[0][0])",
     "[7, 1, 2]"),
    ("FillHistogram pixels, emptied",
     "h = Scrivant.CHistogramDist()\n"
     "Host.FillHistogram(h.m_pHisdist, changing([0, 20, 30, 255], grow=False))",
     "ValueError: pixels come as blue, green, red, alpha: 4 values each"),
    ("FillHistogram pixels, grown",
     "h = Scrivant.CHistogramDist()\n"
     "Host.FillHistogram(h.m_pHisdist, changing([0, 20, 30, 255], grow=True))\n"
     "view.DrawHistogramGraphByStructure(h)\n"
     "print(engine_arrays('DrawHistogramGraphRGB')[0][2][7])",
     "1"),
    ("mask points, emptied",
     "view.TransformMaskPoints(changing([(1, 2, 3), (4, 5, 6)], False, 0), 1.0, 99, 99, 0, 0)\n"
     "print(engine_arrays('TransformMaskPoints')[0][2])",
     "[7, 2, 3, 0, 0, 0]"),
    ("mask points, grown",
     "view.TransformMaskPoints(changing([(1, 2, 3), (4, 5, 6)], True, 0), 1.0, 99, 99, 0, 0)\n"
     "print(engine_arrays('TransformMaskPoints')[0][2:4])",
     "[[7, 2, 3, 4, 5, 6], 2]"),
    ("irregular line, emptied",
     "view.UpdateIrregularLine(changing([(1, 2, 1), (4, 5, 0)], False, 1), False, 1.0)\n"
     "print(engine_arrays('UpdateIrregularLine')[0][:3])",
     "[[1, 7, 0, 0], [1, 0], 2]"),
    ("zigzag line, emptied",
     "view.drawZigzagLine(0, 0, changing([(1, 2), (4, 5)], False, 0))\n"
     "print(engine_arrays('drawZigzagLine')[0][0][:6])",
     "[0, 7, 2, 0, 0, 0]"),
    ("tone-curve levels, an int whose __int__ would empty them",
     "levels = [Level(255)] + [0] * 255\n"
     "print(view.DrawToneCurve(levels, 255, 255), len(levels), "
     "engine_arrays('DrawToneCurve')[0][0][:2])",
     "0 256 [0, 0]"),
]


class ListsChangedWhileReadTest(unittest.TestCase):
    def test_each_reader_finishes_on_what_it_holds(self):
        for what, code, printed in CASES:
            body = "\n".join("    " + line for line in code.splitlines())
            status, output, errors = run_fresh(PRELUDE % body)
            self.assertEqual((status, output.strip()), (0, printed), "%s\n%s" % (what, errors))


if __name__ == "__main__":
    unittest.main()
