"""A suite's children are bounded so that one that hangs is killed, and
reported, before the suite's own bound, where ctest would end the suite
without a word."""
import os
import subprocess
import sys
import textwrap
import unittest

from scrivant_testing import REPORT_SECONDS, communicate_within

# A suite whose child never ends, bounded past the suite's own bound.
SUITE = textwrap.dedent("""
    import subprocess, sys
    from scrivant_testing import communicate_within
    child = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(60)"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    print(communicate_within(child, 60)[2] is not None)
    """)


class ChildBoundTest(unittest.TestCase):
    def test_a_hung_child_is_ended_before_the_suite_bound(self):
        suite_seconds = REPORT_SECONDS + 2
        environment = dict(os.environ, SCRIVANT_SUITE_SECONDS=str(suite_seconds))
        suite = subprocess.Popen([sys.executable, "-c", SUITE], env=environment,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 universal_newlines=True)
        output, errors, ended = communicate_within(suite, suite_seconds)
        self.assertIsNone(ended, "the suite's own bound came first")
        self.assertEqual((suite.returncode, output), (0, "True\n"), errors)
