"""Cost of one call through the module's binding, beside SWIG's and a floor.

Times, in one process, one call of each family of wrapper (by the arguments it
converts) through the module's own function and through its proxy method,
beside the same native method called through SWIG-generated wrappers and
proxies, and two bare extension functions as the floor. Every Scrivant is
built inside a COM apartment while _NullEngine is the process's draw engine,
so each call reaches the same native method and an engine that does nothing.

Run it through bench/run.sh, which sets PYTHONPATH and the registry file. It
runs under Python 2.7 and Python 3 alike, against the modules built for the
interpreter that runs it.
"""

from __future__ import print_function

import argparse
import gc
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from multiprocessing.pool import ThreadPool

try:
    from shutil import which as find_executable
except ImportError:  # Python 2.7
    from distutils.spawn import find_executable

PY3 = sys.version_info[0] >= 3
TEXT = type(u"")
# The clock of the rounds: Python 3's finest, 2.7's time.time.
CLOCK = getattr(time, "perf_counter", time.time)
PYTHON_VERSION = "%d.%d.%d" % sys.version_info[:3]
# The floor of our wrappers' calling convention: METH_VARARGS under 2.7,
# METH_FASTCALL under Python 3; SWIG's are METH_VARARGS and METH_O on both.
OUR_FLOOR = "fastfloor" if PY3 else "floor"

S_OK = 0
E_POINTER = -2147467261
UNROLL = 10  # calls per loop iteration, so the loop itself costs little

LINE_POINTS = [(i, 2 * i, i % 2) for i in range(1000)]

# The families: key, label, goal of the wrapper ratio, method, the arguments
# after the object. The names the arguments use are made by Setup.names().
# One-argument functions (the object only) are held to SWIG's METH_O: under
# 2.7 with our METH_VARARGS at most 1.3 of it, under Python 3 with our
# METH_FASTCALL at most its equal. Functions of more arguments take a tuple
# on SWIG's side.
FAMILIES = [
    ("none", "no argument (AllocateBuffer)", 1.0 if PY3 else 1.3, "AllocateBuffer", ""),
    ("int", "one int (SetRedEyeColorComponent)", 0.8, "SetRedEyeColorComponent", "2"),
    ("ellipse", "six ints, overloaded (DrawEllipse)", 0.8, "DrawEllipse", "1, 2, 3, 4, 5, 2"),
    ("arrow", "colour tuple (DrawArrow)", 0.8, "DrawArrow", "10, 20, 45, c"),
    ("brush", "wchar_t * label (DrawBrushCursor)", 0.8, "DrawBrushCursor",
     "1, 2, 3, 4, 5, 6, 7, 8, t"),
    ("path", "wchar_t const * path (GetBitmapFromImageFile)", 0.8, "GetBitmapFromImageFile",
     "path, 800, 600"),
    ("line", "list of 1,000 points (UpdateIrregularLine)", 0.8, "UpdateIrregularLine",
     "l, False, 1.0"),
    ("pointer", "pointer argument (DrawHistogramGraphByStructure)", 0.8,
     "DrawHistogramGraphByStructure", "h"),
    ("buffer", "char * buffer, 64 bytes (InitBuffer)", 0.8, "InitBuffer", "b, 4, 4"),
]
PROXY_GOAL = 1.0
# Each binding's own share of a wrapper call, the call less the floor of its
# calling convention: ours at most half of SWIG's.
SHARE_GOAL = 0.5
BUFFER = 64  # bytes of InitBuffer's pixels: 4 x 4 of 4 bytes


class Case(object):
    """One kind of call: a statement and the names it uses."""

    def __init__(self, key, stmt, names):
        self.key = key
        self.names = names
        self.loop = _compile_loop(stmt, sorted(names))
        self.samples = []

    def run(self, calls):
        """Seconds that `calls` calls take (rounded up to whole iterations)."""
        return self.loop(itertools.repeat(None, _iterations(calls)), CLOCK, **self.names)


def _iterations(calls):
    return max(1, (calls + UNROLL - 1) // UNROLL)


def _compile_loop(stmt, params):
    # Like timeit's template: the names are locals of the loop, so the loop
    # measures the call and not the lookup of module globals.
    body = "\n".join("        " + stmt for _ in range(UNROLL))
    source = ("def loop(_it, _timer, %s):\n"
              "    _t0 = _timer()\n"
              "    for _ in _it:\n"
              "%s\n"
              "    return _timer() - _t0\n") % (", ".join(params), body)
    namespace = {}
    exec(compile(source, "<loop %s>" % stmt, "exec"), namespace)
    return namespace["loop"]


def _swig_module(name):
    """The SWIG proxy module and its extension, or (None, None)."""
    try:
        return __import__(name), __import__("_" + name)
    except ImportError as error:
        print("SWIG module %s not available (%s): its columns are left empty" % (name, error))
        return None, None


class Side(object):
    """One binding under measurement: its extension, a Scrivant and a histogram holder."""

    def __init__(self, key, label, proxy_module, extension):
        self.key = key
        self.label = label
        self.extension = extension
        self.scrivant = proxy_module.Scrivant()
        # A holder without a record: the method answers E_POINTER at once.
        self.holder = proxy_module.CHistogramDist()
        self.holder.m_pHisdist = None


class Setup(object):
    """The objects under measurement, built inside an apartment."""

    def __init__(self):
        import Host
        import _NullEngine
        import Scrivant
        import _Scrivant
        import _CallFloor
        self.host = Host
        self.engine = _NullEngine
        self.directory = tempfile.mkdtemp(prefix="call_cost")
        # Opening it fails at once: the call measures the way to the method.
        self.missing_path = TEXT(os.path.join(self.directory, "missing.png"))
        Host.CoInitialize()
        _NullEngine.register()
        self.sides = [Side("ours", "_Scrivant", Scrivant, _Scrivant)]
        for key, label, name in (("swig", "SWIG", "ScrivantSwig"),
                                 ("swig_varargs", "SWIG -nofastunpack", "ScrivantSwigVarargs")):
            proxy_module, extension = _swig_module(name)
            if proxy_module is not None:
                self.sides.append(Side(key, label, proxy_module, extension))
        self._check_engine()
        floor_object = self.sides[0].scrivant.this
        self.cases = [Case("floor", "f(p)", dict(f=_CallFloor.call, p=floor_object)),
                      Case("floor_o", "f(p)", dict(f=_CallFloor.call_o, p=floor_object)),
                      # InitBuffer's private copy of its pixels, made and wiped
                      # as the binding does, after a METH_O call's floor.
                      Case("copy", "f(b)", self.names(f=_CallFloor.copy_and_wipe))]
        floors = [("floor", _CallFloor.call_any)]
        if PY3:
            floors.append(("fastfloor", _CallFloor.call_fast))
        for family, _, _, method, arguments in FAMILIES:
            # The interpreter's share of the wrapper rows: the same arguments
            # to a function that looks at none of them.
            after = ", " + arguments if arguments else ""
            for floor, function in floors:
                self.cases.append(Case("%s_%s" % (floor, family), "f(p%s)" % after,
                                       self.names(f=function, p=floor_object,
                                                  h=self.sides[0].holder.this)))
            for side in self.sides:
                after = ", " + arguments if arguments else ""
                wrapper = getattr(side.extension, "Scrivant_" + method)
                self.cases.append(Case("%s_%s" % (side.key, family), "f(p%s)" % after,
                                       self.names(f=wrapper, p=side.scrivant.this,
                                                  h=side.holder.this)))
                self.cases.append(Case("%s_%s_proxy" % (side.key, family),
                                       "s.%s(%s)" % (method, arguments),
                                       self.names(s=side.scrivant, h=side.holder)))

    def names(self, **names):
        # SWIG hands InitBuffer the byte string's own storage, which the
        # method wipes: one of this run's own, never a shared constant.
        names.update(c=(255, 1, 2, 3), t=u"Brush", path=self.missing_path, l=LINE_POINTS,
                     b=bytes(bytearray([128] * BUFFER)))
        return names

    def _check_engine(self):
        # A Scrivant without an engine answers E_FAIL at once, which would
        # measure a shorter path than the one this benchmark is about.
        for side in self.sides:
            view = side.scrivant
            answers = (view.DrawEllipse(1, 2, 3, 4, 5, 2),
                       view.DrawHistogramGraphByStructure(side.holder),
                       view.GetBitmapFromImageFile(self.missing_path, 800, 600))
            if answers != (S_OK, E_POINTER, None):
                sys.exit("%s Scrivant does not reach the null engine (answers %r)"
                         % (side.label, answers))

    def close(self):
        for case in self.cases:
            case.names.clear()
        del self.sides[:]
        gc.collect()
        self.engine.revoke()
        self.host.CoUninitialize()
        shutil.rmtree(self.directory, ignore_errors=True)


def calibrate(case, seconds):
    calls = UNROLL
    while True:
        if case.run(calls) >= seconds:
            return calls
        calls *= 2


def measure(setup, rounds, seconds):
    """Fills each case's samples (ns per call); rounds interleave the cases."""
    plan = [(case, calibrate(case, seconds)) for case in setup.cases]
    for _ in range(rounds):
        for case, calls in plan:
            elapsed = case.run(calls)
            case.samples.append(elapsed * 1e9 / (_iterations(calls) * UNROLL))


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    if len(ordered) % 2:
        return ordered[middle]
    return (ordered[middle - 1] + ordered[middle]) / 2.0


def print_table(setup, figures, unit):
    """figures: case key -> one number. One row per family and way of calling.

    Beside the whole-call ratios, for the wrapper rows: each side's floor,
    what the interpreter alone spends on that call in its calling convention
    (ours: the same arguments to a function of OUR_FLOOR's convention that
    looks at none of them; SWIG: the same for its METH_VARARGS functions, a
    METH_O function for its one-argument ones), each side's share (the call less its floor), and
    the ratio of the shares, goal SHARE_GOAL. InitBuffer's share is also given
    less the private copy of its pixels that our binding makes and wipes.
    """
    sides = setup.sides
    swig = len(sides) > 1
    header = "%-58s %4s" % ("call (%s)" % unit, "goal")
    for side in sides:
        header += " %9s" % side.label[:9]
        if side.key != "ours":
            header += " %5s" % "ratio"
    header += " %8s" % "floor"
    if swig:
        header += " %9s %8s %9s %5s %4s" % ("SWIG's", "share", "SWIG's", "ratio", "goal")
    print(header)
    for suffix, way in (("", "wrapper"), ("_proxy", "proxy")):
        for family, label, goal, _, arguments in FAMILIES:
            goal = PROXY_GOAL if suffix else goal
            ours = figures["ours_%s%s" % (family, suffix)]
            line = "%-58s %4.1f %9.1f" % ("%s, %s" % (way, label), goal, ours)
            for side in sides[1:]:
                theirs = figures["%s_%s%s" % (side.key, family, suffix)]
                line += " %9.1f %5.2f" % (theirs, ours / theirs)
            if not suffix:
                floor = figures["%s_%s" % (OUR_FLOOR, family)]
                line += " %8.1f" % floor
                if swig:
                    swig_floor = figures["floor_o"] if not arguments else figures[
                        "floor_%s" % family]
                    line += share_cells(swig_floor, ours - floor,
                                        figures["swig_%s" % family] - swig_floor)
            print(line)
            if family == "buffer" and not suffix and swig:
                print(copy_line(sides, figures, ours - floor,
                                figures["swig_buffer"] - figures["floor_buffer"]))
    print("%-58s %4s %9.1f" % ("floor, METH_VARARGS, unpacks one argument", "", figures["floor"]))
    print("%-58s %4s %9.1f" % ("floor, METH_O", "", figures["floor_o"]))
    if PY3:
        print("%-58s %4s %9.1f" % ("floor, METH_FASTCALL, one argument", "",
                                   figures["fastfloor_none"]))


def share_cells(swig_floor, ours, theirs):
    """SWIG's floor (blank for None), both shares, their ratio and its goal."""
    floor = " %9s" % "" if swig_floor is None else " %9.1f" % swig_floor
    ratio = ours / theirs if theirs > 0 else float("inf")
    return floor + " %8.1f %9.1f %5.2f %4.1f" % (ours, theirs, ratio, SHARE_GOAL)


def copy_line(sides, figures, ours_share, swig_share):
    """InitBuffer's private copy (in our column) and our share less it."""
    copy = figures["copy"] - figures["floor_o"]
    line = "%-58s %4s %9.1f" % ("  of which its private copy and wipe; the share less it",
                                "", copy)
    line += " %9s %5s" % ("", "") * (len(sides) - 1) + " %8s" % ""
    return line + share_cells(None, ours_share - copy, swig_share)


def report_times(setup, rounds):
    medians = dict((case.key, median(case.samples)) for case in setup.cases)
    minimums = dict((case.key, min(case.samples)) for case in setup.cases)
    print("Python %s: ns per call, median of %d rounds; ratio = _Scrivant / that column"
          % (PYTHON_VERSION, rounds))
    print_table(setup, medians, "median ns")
    print()
    print("the same, minimum of the rounds")
    print_table(setup, minimums, "min ns")


def run_only(setup, key, calls):
    """One loop of one case, for the instruction counts."""
    case = [c for c in setup.cases if c.key == key][0]
    case.run(calls)


COLLECTED = re.compile(r"Collected\s*:\s*(\d+)")


def instructions_of(key, calls):
    """Instructions the whole process executes under callgrind."""
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
               sys.executable, os.path.abspath(__file__), "--only", key, "--calls", str(calls)]
    # One hash seed for every run: Python 3 picks a new one per process
    # otherwise, and the layouts it gives differ in their counts.
    environment = dict(os.environ, PYTHONHASHSEED="0")
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               universal_newlines=True, env=environment)
    _, err = process.communicate()
    match = COLLECTED.search(err)
    if process.returncode != 0 or not match:
        sys.exit("callgrind run failed for %s:\n%s" % (key, err))
    return int(match.group(1))


def report_instructions(setup, calls):
    # The difference between two runs that differ only in the number of
    # calls cancels start-up, imports and teardown.
    print()
    print("Python %s: instructions per call under callgrind (%d calls less %d calls, over %d)"
          % (PYTHON_VERSION, 2 * calls, calls, calls))
    # The counts do not depend on the load, so the runs go four at a time.
    runs = [(case.key, n) for case in setup.cases for n in (calls, 2 * calls)]
    pool = ThreadPool(4)
    try:
        counts = dict(zip(runs, pool.map(lambda run: instructions_of(*run), runs)))
    finally:
        pool.close()
    figures = dict((case.key, (counts[case.key, 2 * calls] - counts[case.key, calls]) /
                    float(calls)) for case in setup.cases)
    print_table(setup, figures, "instructions")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=21, help="timed rounds per call kind")
    parser.add_argument("--round-seconds", type=float, default=0.02,
                        help="length of one round, calibrated per call kind")
    parser.add_argument("--instructions", action="store_true",
                        help="also count instructions per call under valgrind's callgrind")
    parser.add_argument("--only", help=argparse.SUPPRESS)
    parser.add_argument("--calls", type=int, default=5000, help=argparse.SUPPRESS)
    args = parser.parse_args()

    setup = Setup()
    gc.disable()
    try:
        if args.only:
            run_only(setup, args.only, args.calls)
            return
        measure(setup, args.rounds, args.round_seconds)
        report_times(setup, args.rounds)
        if args.instructions and not find_executable("valgrind"):
            print("\nvalgrind is not installed: no instruction counts")
        elif args.instructions:
            report_instructions(setup, args.calls)
    finally:
        gc.enable()
        setup.close()


if __name__ == "__main__":
    main()
