"""Cost of one call through the module's binding, beside SWIG's and a floor.

Times, in one process, Scrivant_AllocateBuffer called through the module's own
wrapper and through its proxy method, the same native method called through a
SWIG-generated wrapper and proxy, and two bare extension functions as the
floor. Every Scrivant is built inside a COM apartment with the recording
engine registered, so each call reaches the same native method and engine.

Then four multi-argument calls, each through the module's wrapper and the two
SWIG wrappers: DrawEllipse with six ints (an overloaded function),
DrawArrow with a colour tuple, DrawBrushCursor with a unicode label and
UpdateIrregularLine with 1,000 points. Their objects reach an engine that does
nothing (_NullEngine), so that the rows measure the way to the engine.

Run it through bench/run.sh, which sets PYTHONPATH and the registry file.
"""

import argparse
import gc
import itertools
import os
import re
import subprocess
import sys
import time
from distutils.spawn import find_executable

S_OK = 0
UNROLL = 10  # calls per loop iteration, so the loop itself costs little


class Case(object):
    """One kind of call: a statement and the names it uses."""

    def __init__(self, key, label, stmt, names):
        self.key = key
        self.label = label
        self.names = names
        self.loop = _compile_loop(stmt, sorted(names))
        self.samples = []

    def run(self, calls):
        """Seconds that `calls` calls take (rounded up to whole iterations)."""
        return self.loop(itertools.repeat(None, _iterations(calls)), time.time, **self.names)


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
    exec compile(source, "<loop %s>" % stmt, "exec") in namespace
    return namespace["loop"]


def _swig_module(name):
    """The SWIG proxy module and its extension, or (None, None)."""
    try:
        return __import__(name), __import__("_" + name)
    except ImportError as error:
        print "SWIG module %s not available (%s): its rows are skipped" % (name, error)
        return None, None


# The multi-argument calls: key, label, the statement after "f(p", its names.
LINE_POINTS = [(i, 2 * i, i % 2) for i in range(1000)]
MULTI_ARGUMENT_CALLS = [
    ("ellipse", "DrawEllipse, six ints", "DrawEllipse", "f(p, 1, 2, 3, 4, 5, 2)", {}),
    ("arrow", "DrawArrow, colour tuple", "DrawArrow", "f(p, 10, 20, 45, c)",
     dict(c=(255, 1, 2, 3))),
    ("brush", "DrawBrushCursor, unicode label", "DrawBrushCursor",
     "f(p, 1, 2, 3, 4, 5, 6, 7, 8, t)", dict(t=u"Brush")),
    ("line", "UpdateIrregularLine, 1,000 points", "UpdateIrregularLine", "f(p, l, False, 1.0)",
     dict(l=LINE_POINTS)),
]


class Setup(object):
    """The objects under measurement, built inside an apartment."""

    def __init__(self):
        import Host
        import _RecordingEngine
        import _NullEngine
        import Scrivant
        import _Scrivant
        import _CallFloor
        self.host = Host
        self.engine = _RecordingEngine
        Host.CoInitialize()
        # The objects of the multi-argument rows are made while the null
        # engine is the process's engine.
        _NullEngine.register()
        modules = [("ours", "_Scrivant", Scrivant, _Scrivant),
                   ("swig", "SWIG", ) + _swig_module("ScrivantSwig"),
                   ("swig_varargs", "SWIG -nofastunpack") + _swig_module("ScrivantSwigVarargs")]
        self.quiet = [(key, label, extension, proxy and proxy.Scrivant())
                      for key, label, proxy, extension in modules]
        _NullEngine.revoke()
        _RecordingEngine.register()
        self.ours = Scrivant.Scrivant()
        ScrivantSwig, _ScrivantSwig = _swig_module("ScrivantSwig")
        ScrivantSwigVarargs, _ScrivantSwigVarargs = _swig_module("ScrivantSwigVarargs")
        self.swig = ScrivantSwig and ScrivantSwig.Scrivant()
        self.swig_varargs = ScrivantSwigVarargs and ScrivantSwigVarargs.Scrivant()
        # key, label, statement, its names; rows whose names are missing are left out
        rows = [
            ("floor", "floor, METH_VARARGS", "f(p)", dict(f=_CallFloor.call, p=self.ours.this)),
            ("floor_o", "floor, METH_O", "f(p)", dict(f=_CallFloor.call_o, p=self.ours.this)),
            ("ours_wrapper", "_Scrivant wrapper", "f(p)",
             dict(f=_Scrivant.Scrivant_AllocateBuffer, p=self.ours.this)),
            ("swig_wrapper", "SWIG wrapper", "f(p)",
             dict(f=_ScrivantSwig and _ScrivantSwig.Scrivant_AllocateBuffer,
                  p=self.swig and self.swig.this)),
            ("swig_varargs_wrapper", "SWIG -nofastunpack wrapper", "f(p)",
             dict(f=_ScrivantSwigVarargs and _ScrivantSwigVarargs.Scrivant_AllocateBuffer,
                  p=self.swig_varargs and self.swig_varargs.this)),
            ("ours_proxy", "_Scrivant proxy method", "s.AllocateBuffer()", dict(s=self.ours)),
            ("swig_proxy", "SWIG proxy method", "s.AllocateBuffer()", dict(s=self.swig)),
            ("swig_varargs_proxy", "SWIG -nofastunpack proxy", "s.AllocateBuffer()",
             dict(s=self.swig_varargs)),
        ]
        for call_key, call_label, method, stmt, names in MULTI_ARGUMENT_CALLS:
            for key, label, extension, obj in self.quiet:
                row_names = dict(names, f=extension and getattr(extension, "Scrivant_" + method),
                                 p=obj and obj.this)
                rows.append(("%s_%s" % (key, call_key), "%s %s" % (label, call_label), stmt,
                             row_names))
        self.cases = [Case(*row) for row in rows
                      if all(value is not None for value in row[3].values())]
        self._check_engine()

    def _check_engine(self):
        # A Scrivant without an engine answers E_FAIL at once, which would
        # measure a shorter path than the one this benchmark is about.
        for name, obj in (("_Scrivant", self.ours), ("SWIG", self.swig),
                          ("SWIG -nofastunpack", self.swig_varargs)):
            if obj is None:
                continue
            self.engine.take_calls()
            result = obj.AllocateBuffer()
            calls = [op for op, _ in self.engine.take_calls()]
            if result != S_OK or calls != ["AllocateBuffer"]:
                sys.exit("%s Scrivant does not reach the recording engine (result %d, calls %r)"
                         % (name, result, calls))
        for _, label, _, obj in self.quiet:
            if obj is None:
                continue
            result = obj.DrawEllipse(1, 2, 3, 4, 5, 2)
            if result != S_OK or self.engine.take_calls():
                sys.exit("%s Scrivant does not reach the null engine (result %d)" % (label, result))

    def reset(self):
        """Forgets recorded calls, so the record does not grow between rounds."""
        self.engine.reset()

    def close(self):
        for case in self.cases:
            case.names.clear()
        self.ours = self.swig = self.swig_varargs = None
        del self.quiet[:]
        gc.collect()
        self.engine.revoke()
        self.host.CoUninitialize()


def calibrate(case, setup, seconds):
    calls = UNROLL
    while True:
        setup.reset()
        if case.run(calls) >= seconds:
            return calls
        calls *= 2


def measure(setup, rounds, seconds):
    """Fills each case's samples (ns per call); rounds interleave the cases."""
    plan = [(case, calibrate(case, setup, seconds)) for case in setup.cases]
    for _ in range(rounds):
        for case, calls in plan:
            setup.reset()
            elapsed = case.run(calls)
            case.samples.append(elapsed * 1e9 / (_iterations(calls) * UNROLL))


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    if len(ordered) % 2:
        return ordered[middle]
    return (ordered[middle - 1] + ordered[middle]) / 2.0


RATIOS = [
    ("wrapper, _Scrivant / SWIG", "ours_wrapper", "swig_wrapper"),
    ("proxy, _Scrivant / SWIG", "ours_proxy", "swig_proxy"),
    ("wrapper, _Scrivant / SWIG -nofastunpack", "ours_wrapper", "swig_varargs_wrapper"),
    ("proxy, _Scrivant / SWIG -nofastunpack", "ours_proxy", "swig_varargs_proxy"),
    ("_Scrivant wrapper / floor", "ours_wrapper", "floor"),
    ("SWIG wrapper / floor", "swig_wrapper", "floor"),
    ("_Scrivant proxy / floor", "ours_proxy", "floor"),
    ("SWIG proxy / floor", "swig_proxy", "floor"),
] + [(label + ", _Scrivant / " + swig, "ours_" + key, swig_key + "_" + key)
     for key, label, _, _, _ in MULTI_ARGUMENT_CALLS
     for swig, swig_key in (("SWIG", "swig"), ("SWIG -nofastunpack", "swig_varargs"))]


def print_ratios(figures, columns):
    """figures: key -> tuple of numbers, one per column."""
    print
    print "%-56s %s" % ("ratio", " ".join("%10s" % c for c in columns))
    for label, top, bottom in RATIOS:
        if top in figures and bottom in figures:
            print "%-56s %s" % (label, " ".join(
                "%10.2f" % (t / b) for t, b in zip(figures[top], figures[bottom])))


def report_times(setup, rounds):
    print "ns per call, %d rounds (the rows without a method named call AllocateBuffer)" % rounds
    print "%-56s %10s %10s" % ("call", "min", "median")
    figures = {}
    for case in setup.cases:
        figures[case.key] = (min(case.samples), median(case.samples))
        print "%-56s %10.1f %10.1f" % (case.label, figures[case.key][0], figures[case.key][1])
    print_ratios(figures, ("min", "median"))


def run_only(setup, key, calls):
    """One loop of one case, for the instruction counts."""
    case = [c for c in setup.cases if c.key == key][0]
    case.run(calls)


COLLECTED = re.compile(r"Collected\s*:\s*(\d+)")


def instructions_of(key, calls):
    """Instructions the whole process executes under callgrind."""
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
               sys.executable, os.path.abspath(__file__), "--only", key, "--calls", str(calls)]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, err = process.communicate()
    match = COLLECTED.search(err)
    if process.returncode != 0 or not match:
        sys.exit("callgrind run failed for %s:\n%s" % (key, err))
    return int(match.group(1))


def report_instructions(setup, calls):
    # The difference between two runs that differ only in the number of
    # calls cancels start-up, imports and teardown.
    print
    print "instructions per call under callgrind (%d calls less %d calls, over %d)" % (
        2 * calls, calls, calls)
    print "%-56s %10s" % ("call", "instr")
    figures = {}
    for case in setup.cases:
        low = instructions_of(case.key, calls)
        high = instructions_of(case.key, 2 * calls)
        figures[case.key] = ((high - low) / float(calls),)
        print "%-56s %10.0f" % (case.label, figures[case.key][0])
    print_ratios(figures, ("instr",))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=21, help="timed rounds per call kind")
    parser.add_argument("--round-seconds", type=float, default=0.02,
                        help="length of one round, calibrated per call kind")
    parser.add_argument("--instructions", action="store_true",
                        help="also count instructions per call under valgrind's callgrind")
    parser.add_argument("--only", help=argparse.SUPPRESS)
    parser.add_argument("--calls", type=int, default=20000, help=argparse.SUPPRESS)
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
            print "\nvalgrind is not installed: no instruction counts"
        elif args.instructions:
            report_instructions(setup, args.calls)
    finally:
        gc.enable()
        setup.close()


if __name__ == "__main__":
    main()
