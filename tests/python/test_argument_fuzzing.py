"""Argument fuzzing: random values of every kind to every function of
_Scrivant and _Host (argument_fuzzer.py), in a child interpreter, so that a
crash or a hang is reported with the seed and the call that caused it.

The seed is fixed unless SCRIVANT_FUZZ_SEED gives another one;
SCRIVANT_FUZZ_CALLS sets the number of calls of each run.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from scrivant_testing import UNDER_ADDRESS_SANITIZER, communicate_within

DEFAULT_SEED = 20261223
DEFAULT_CALLS = 10000
# A run still going after this long is taken for a hang.
HANG_SECONDS = 50
DRAW_ENGINE_CLASS = "{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}"
FUZZER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "argument_fuzzer.py")


def child_environment():
    """The child's: its output in UTF-8 whatever the locale. Under the
    sanitizer, allocation stacks are unwound by frame pointers, as for 2.7:
    unwound through the frames of Python 3 instead, they make the run some
    fifteen times slower. A leak is still reported, its stack ending where
    our code was called from the interpreter."""
    environment = dict(os.environ, PYTHONIOENCODING="utf-8:backslashreplace")
    if UNDER_ADDRESS_SANITIZER:
        environment["ASAN_OPTIONS"] = (environment.get("ASAN_OPTIONS", "") +
                                       ":fast_unwind_on_malloc=1")
    return environment


def as_text(data):
    """The child's bytes as the interpreter's str: as they are on 2.7,
    decoded from UTF-8 on 3 (they hold the repr of hostile text)."""
    return data if str is bytes else data.decode("utf-8", "replace")


class Run(object):
    """One child run: its exit code, output, and the last call it began."""

    def __init__(self, engine, seed, calls):
        self.engine, self.seed, self.calls = engine, seed, calls
        folder = tempfile.mkdtemp(prefix="scrivant-fuzz-")
        try:
            log = os.path.join(folder, "calls.log")
            # The child works in its own folder: the files it saves land there.
            process = subprocess.Popen(
                [sys.executable, FUZZER, str(seed), str(calls), engine, log], cwd=folder,
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=child_environment())
            output, errors, self.hung = communicate_within(process, HANG_SECONDS)
            self.output, self.errors = as_text(output), as_text(errors)
            self.returncode = process.returncode
            with open(log, "rb") as calls_made:
                lines = calls_made.read().splitlines()
            self.last_call = as_text(lines[-1]) if lines else "(none)"
        finally:
            shutil.rmtree(folder, True)

    def report(self):
        how = ("hung (killed after %d s)" % self.hung if self.hung else
               "died by signal %d" % -self.returncode if self.returncode < 0 else
               "ended with code %d" % self.returncode)
        where = ("after its last call, at exit" if self.last_call == "done" else
                 "in call #" + self.last_call)
        return ("argument fuzzing with the %s engine, seed %d, %d calls "
                "(SCRIVANT_FUZZ_SEED=%d SCRIVANT_FUZZ_CALLS=%d repeat it): the child %s %s\n"
                "--- its output:\n%s\n--- the end of its standard error:\n%s" %
                (self.engine, self.seed, self.calls, self.seed, self.calls, how, where,
                 self.output, self.errors[-6000:]))


class ArgumentFuzzingTest(unittest.TestCase):
    def fuzz(self, engine, expect_engine):
        seed = int(os.environ.get("SCRIVANT_FUZZ_SEED", DEFAULT_SEED))
        calls = int(os.environ.get("SCRIVANT_FUZZ_CALLS", DEFAULT_CALLS))
        sys.stderr.write("argument fuzzing with the %s engine: seed %d, %d calls\n" %
                         (engine, seed, calls))
        run = Run(engine, seed, calls)
        self.assertFalse(run.hung or run.returncode != 0, run.report())
        self.assertEqual(run.last_call, "done", run.report())
        # The run drove the engine it was meant to.
        self.assertIn("engine: %s\n" % ("yes" if expect_engine else "no"), run.output)

    def test_with_the_recording_engine_registered_for_the_process(self):
        self.fuzz("recording", True)

    def test_with_the_engine_that_the_registry_file_names(self):
        # The draw engine of the build tree's registry file; where the file
        # registers none, every Scrivant has no engine.
        try:
            with open(os.environ.get("SCRIVANT_REGISTRY_FILE", "")) as registry:
                registered = DRAW_ENGINE_CLASS in registry.read().upper()
        except IOError:
            registered = False
        self.fuzz("registry", registered)


if __name__ == "__main__":
    unittest.main()
