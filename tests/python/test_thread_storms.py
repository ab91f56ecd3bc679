"""Thread storms against the draw engine of build/registry.reg
(thread_storm.py): eight Python threads calling the methods that let the
interpreter lock go while the engine delivers notices, objects ended while
their notices are in flight, CHistogramDist counts changed from several
threads. In a child interpreter, so that a crash or a deadlock is reported
with the seed instead of ending or stopping the suite.

The run is bounded by its number of rounds, not by time. The seed is fixed
unless SCRIVANT_STORM_SEED gives another one; SCRIVANT_STORM_ROUNDS sets the
rounds of each thread.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from scrivant_testing import RealEngineTestCase, communicate_within

DEFAULT_SEED = 20261223
DEFAULT_ROUNDS = 2000
# A child still running after this long is taken for a deadlock; a normal
# run takes a few seconds on one core.
HANG_SECONDS = 100
STORM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "thread_storm.py")


class ThreadStormTest(RealEngineTestCase):
    def test_storm(self):
        seed = int(os.environ.get("SCRIVANT_STORM_SEED", DEFAULT_SEED))
        rounds = int(os.environ.get("SCRIVANT_STORM_ROUNDS", DEFAULT_ROUNDS))
        sys.stderr.write("thread storm: seed %d, %d rounds\n" % (seed, rounds))
        folder = tempfile.mkdtemp(prefix="scrivant-storm-")
        self.addCleanup(shutil.rmtree, folder, True)
        process = subprocess.Popen([sys.executable, STORM, str(seed), str(rounds), folder],
                                   cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   universal_newlines=True)
        output, errors, hung = communicate_within(process, HANG_SECONDS)
        how = ("hung (killed after %d s)" % hung if hung else
               "died by signal %d" % -process.returncode if process.returncode < 0 else
               "ended with code %d" % process.returncode)
        report = ("thread storm, seed %d, %d rounds (SCRIVANT_STORM_SEED=%d "
                  "SCRIVANT_STORM_ROUNDS=%d repeat it): the child %s\n--- its output:\n%s\n"
                  "--- the end of its standard error:\n%s" %
                  (seed, rounds, seed, rounds, how, output, errors[-6000:]))
        self.assertFalse(hung or process.returncode != 0, report)
        self.assertIn(" 0 failures", output, report)
        sys.stderr.write(output)


if __name__ == "__main__":
    unittest.main()
