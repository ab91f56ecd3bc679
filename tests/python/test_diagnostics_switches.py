"""The diagnostics switch as people set it: with the reg tool, the way they
do on Windows, then a Scrivant object constructed afterwards obeys it; and
a registry file that cannot be read leaves every switch off."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import Scrivant
from scrivant_testing import EngineTestCase, capture_stderr, communicate_within, registry_file

# The build tree keeps its programs in bin/ beside python/.
REG_TOOL = os.path.join(os.path.dirname(os.path.abspath(Scrivant.__file__)), os.pardir, "bin",
                        "reg")
DIAG_KEY = r"HKLM\SoftWare\Vandrel\Tintara6"

LINES = ["[Scrivant] [Scrivant][Constructor]",
         "[Scrivant] [Scrivant][Destructor]",
         "[Scrivant] [Scrivant][Uninitialize]"]


def reg_add(*args):
    process = subprocess.Popen([REG_TOOL, "add", DIAG_KEY, "/v", "DumpMsg"] + list(args) + ["/f"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               universal_newlines=True)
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


def construct_with_registry(path):
    """A new interpreter constructs a Scrivant with the registry file at path;
    one that has not finished within a minute is killed. Returns (exit code,
    stdout, stderr)."""
    environment = dict(os.environ, SCRIVANT_REGISTRY_FILE=path)
    process = subprocess.Popen(
        [sys.executable, "-c", "import Host, Scrivant\nHost.CoInitialize()\n"
                               "view = Scrivant.Scrivant()\nprint('constructed')"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment, universal_newlines=True)
    output, errors, _ = communicate_within(process, 60)
    return process.returncode, output, errors


class UnreadableRegistryFileTest(unittest.TestCase):
    """Whatever stands at the registry file's path, a construction finishes
    and reads an empty registry: a folder, a FIFO without a writer (whose
    open once waited, the interpreter lock held), a key deeper than the
    registry allows (whose tree once overflowed the stack as it went)."""

    def test_construction_reads_an_empty_registry(self):
        folder = tempfile.mkdtemp(prefix="scrivant-test-")
        try:
            fifo = os.path.join(folder, "fifo")
            os.mkfifo(fifo)
            deep = os.path.join(folder, "deep.reg")
            with open(deep, "w") as registry:
                registry.write("Windows Registry Editor Version 5.00\n\n[%s%s]\n"
                               % (DIAG_KEY.replace("HKLM", "HKEY_LOCAL_MACHINE"),
                                  "\\k" * 500000))
            for path in (folder, fifo, deep):
                self.assertEqual(construct_with_registry(path), (0, "constructed\n", ""), path)
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main()
