"""scrivant-doctor against the causes of a view without its draw engine.

Each case makes one cause, shows that a view made in it answers E_FAIL, and
runs the doctor of the build tree with the same registry file: it must stop
at the step that fails and say why, in the loader's own words where the
library does not load. The engine is the real one of the build tree.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

import Scrivant
from scrivant_testing import E_FAIL, E_UNEXPECTED, run_fresh

BUILD = os.path.dirname(os.path.dirname(os.path.abspath(Scrivant.__file__)))
DOCTOR = os.path.join(BUILD, "bin", "scrivant-doctor")
ENGINE = os.path.join(BUILD, "lib", "libdrawengine.so")
SERVER_KEY = r"HKEY_CLASSES_ROOT\CLSID\{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}\InprocServer32"


EMPTY_REGISTRY = "Windows Registry Editor Version 5.00\n"


def registration(library):
    return EMPTY_REGISTRY + '\n[%s]\n@="%s"\n' % (SERVER_KEY, library)


class DoctorTest(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="scrivant-doctor-")
        self.addCleanup(shutil.rmtree, self.folder)
        self.addCleanup(os.environ.__setitem__, "SCRIVANT_REGISTRY_FILE",
                        os.environ["SCRIVANT_REGISTRY_FILE"])

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        if not os.path.isdir(os.path.dirname(path)):
            os.makedirs(os.path.dirname(path))
        with open(path, "w") as f:
            f.write(text)
        return path

    def module_answer(self, registry, apartment):
        """What AllocateBuffer answers on a new view, in a new interpreter."""
        os.environ["SCRIVANT_REGISTRY_FILE"] = registry
        code, output, errors = run_fresh("""
            import Host, Scrivant
            if %r:
                Host.CoInitialize()
            print(Scrivant.Scrivant().AllocateBuffer())
            """ % apartment)
        self.assertEqual(code, 0, errors)
        return int(output)

    def doctor(self, registry):
        environment = dict(os.environ, SCRIVANT_REGISTRY_FILE=registry)
        process = subprocess.Popen([DOCTOR], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=environment, universal_newlines=True)
        output, errors = process.communicate()
        self.assertEqual(errors, "")
        return process.returncode, output

    def staged_install(self):
        """A registry file of a staged install under the test's folder: it
        names the engine's final place, which is not there; the engine lies
        under the staging folder."""
        final = os.path.join("/nonexistent-prefix", os.path.basename(self.folder),
                             "lib/scrivant/lib/libdrawengine.so")
        staged = self.folder + final
        os.makedirs(os.path.dirname(staged))
        os.symlink(ENGINE, staged)
        return self.write("etc/scrivant/registry.reg", registration(final))

    def test_each_cause_is_explained_at_its_step(self):
        not_a_library = self.write("libnothing.so", "not a shared library\n" * 100)
        cases = [
            # (cause, registry file, whether the caller is in an apartment,
            #  the doctor's exit status, what its report must say)
            ("no registry file", os.path.join(self.folder, "none.reg"), True, 1,
             ["1. The registry file", "FAILED: it does not exist: the registry is empty",
              "export SCRIVANT_REGISTRY_FILE='%s'" % os.path.join(BUILD, "registry.reg")]),
            ("a key deeper than the registry allows",
             self.write("deep.reg", EMPTY_REGISTRY + "[HKEY_LOCAL_MACHINE" + "\\k" * 513 + "]\n"),
             True, 1,
             ["1. The registry file", "FAILED: it is malformed", "the registry's limits"]),
            ("an empty registry", self.write("empty.reg", EMPTY_REGISTRY), True, 1,
             ["2. The draw engine's class", "FAILED: not registered",
              "REGDB_E_CLASSNOTREG (0x80040154)", "'%s' add" % os.path.join(BUILD, "bin", "reg")]),
            ("a missing library",
             self.write("gone.reg", registration("/nonexistent/libdrawengine.so")), True, 1,
             ["3. The engine library /nonexistent/libdrawengine.so", "FAILED: it is not there",
              "CO_E_DLLNOTFOUND (0x800401F8)", "/ve /d '%s' /f" % ENGINE]),
            ("a library that does not load", self.write("bad.reg", registration(not_a_library)),
             True, 1,
             ["4. Loading it", "the loader says: %s: invalid ELF header" % not_a_library,
              "FAILED: it does not load"]),
            ("a staged install", self.staged_install(), True, 1,
             ["FAILED: it is not there", "This is a staged install (make install DESTDIR=%s)"
              % self.folder, "/ve /d '%s/nonexistent-prefix/" % self.folder]),
            ("no apartment", os.path.join(BUILD, "registry.reg"), False, 0,
             ["6. The calling thread's COM apartment", "CO_E_NOTINITIALIZED (0x800401F0)",
              "it answers S_OK", "call Host.CoInitialize() on that thread"]),
        ]
        for cause, registry, apartment, status, explanation in cases:
            self.assertEqual(self.module_answer(registry, apartment), E_FAIL, cause)
            code, report = self.doctor(registry)
            self.assertEqual(code, status, cause + ":\n" + report)
            for text in explanation:
                self.assertIn(text, report, cause + ":\n" + report)
            if status:
                self.assertNotIn("Every step works", report, cause)

    def test_a_working_setting_passes_every_step(self):
        registry = os.path.join(BUILD, "registry.reg")
        self.assertEqual(self.module_answer(registry, True), E_UNEXPECTED)
        code, report = self.doctor(registry)
        self.assertEqual(code, 0, report)
        self.assertNotIn("FAILED", report)
        self.assertEqual(report.count("   ok: "), 6, report)

    def test_command_line(self):
        process = subprocess.Popen([DOCTOR, "--bogus"], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, universal_newlines=True)
        output, errors = process.communicate()
        self.assertEqual((process.returncode, output), (2, ""))
        self.assertIn("usage: scrivant-doctor", errors)


if __name__ == "__main__":
    unittest.main()
