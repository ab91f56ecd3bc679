"""The diagnostics switch as people set it: with the reg tool, the way they
do on Windows, then a Scrivant object constructed afterwards obeys it."""
import os
import subprocess
import unittest

import Scrivant
from scrivant_testing import EngineTestCase, capture_stderr, registry_file

# The build tree keeps its programs in bin/ beside python/.
REG_TOOL = os.path.join(os.path.dirname(os.path.abspath(Scrivant.__file__)), os.pardir, "bin",
                        "reg")
DIAG_KEY = r"HKLM\SoftWare\Vandrel\Tintara6"

LINES = ["[Scrivant] [Scrivant][Constructor]",
         "[Scrivant] [Scrivant][Destructor]",
         "[Scrivant] [Scrivant][Uninitialize]"]


def reg_add(*args):
    process = subprocess.Popen([REG_TOOL, "add", DIAG_KEY, "/v", "DumpMsg"] + list(args) + ["/f"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = process.communicate()[0]
    return process.returncode, output


class RegToolSwitchTest(EngineTestCase):
    def test_reg_add_sets_the_switch_for_the_next_construction(self):
        cases = [
            # No /t: the value is text, "1" with its terminator, which the
            # switch read takes as a non-zero number, as on Windows.
            (["/d", "1"], LINES),
            (["/t", "REG_DWORD", "/d", "1"], LINES),
            (["/t", "REG_DWORD", "/d", "0"], []),
            (["/d", ""], []),  # empty text: only the terminator, zero
        ]
        for args, expected in cases:
            with registry_file():
                self.assertEqual(reg_add(*args), (0, "The operation completed successfully.\n"))
                with capture_stderr() as output:
                    view = Scrivant.Scrivant()
                    del view
            self.assertEqual(output.lines(), expected, args)


if __name__ == "__main__":
    unittest.main()
