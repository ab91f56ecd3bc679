"""Helpers shared by the Python test suites.

S_OK, E_FAIL, ... -- the result codes, as the methods answer them

registry_file  -- a temporary registry file, named by SCRIVANT_REGISTRY_FILE
capture_stderr -- what native code writes to file descriptor 2 in a block
run_fresh      -- code run by a new interpreter, for what only a whole
                  process shows (import order, start-up, interpreter end)
run_fresh_bounded -- the same for code that might hang: killed past a
                  generous bound
communicate_within -- a child's output, the child killed past a bound
                  that ends before the suite's own
run_short_of_address_space -- a view's call in a new interpreter whose
                  address space is too small for what the engine claims
claimed_length -- a byte string that claims another length, for sizes too
                  large to allocate
help_faults    -- what help() would show badly for the functions of a proxy
argument_spec  -- a function's parameters, as inspect reads them
PYTHON3        -- whether the interpreter is Python 3
POINTER_TYPE_NAME -- the type name of the interpreter's pointer objects
EngineTestCase -- a test case inside a COM apartment with the recording
                  engine registered for the process
ViewTestCase   -- an EngineTestCase with a Scrivant object, self.view
skip_under_address_sanitizer -- skips a test of an allocation failure in
                  the sanitizer build
foreign_environment -- the environment for a program that is not ours
RealEngineTestCase -- a test case inside a COM apartment with the draw engine
                  of the build tree's registry file
"""
import contextlib
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import threading
import time
import unittest

DIAG_KEY = r"HKEY_LOCAL_MACHINE\SoftWare\Vandrel\Tintara6"

# The result codes the methods answer, as the signed ints Python receives,
# written out here rather than read from the proxy, which the tests check.
S_OK = 0
S_FALSE = 1
E_POINTER = -2147467261       # 0x80004003
E_FAIL = -2147467259          # 0x80004005
E_UNEXPECTED = -2147418113    # 0x8000FFFF
E_ACCESSDENIED = -2147024891  # 0x80070005
E_OUTOFMEMORY = -2147024882   # 0x8007000E
E_INVALIDARG = -2147024809    # 0x80070057

# Where 2.7 and Python 3 differ, a test names the difference with PYTHON3.
# Pointer objects are named by the runtime version that the interpreter's
# modules speak: 3 under Python 2.7, 4 under Python 3.
PYTHON3 = sys.version_info[0] >= 3
POINTER_TYPE_NAME = "SwigPyObject" if PYTHON3 else "PySwigObject"

# The sanitizer build (make sanitize) preloads AddressSanitizer into the
# interpreter. It reserves far more address space than any limit a test sets,
# and it ends the process where an allocation fails instead of letting the
# allocation throw, so a test of an allocation failure cannot run under it.
UNDER_ADDRESS_SANITIZER = "libasan" in os.environ.get("LD_PRELOAD", "")
skip_under_address_sanitizer = unittest.skipIf(
    UNDER_ADDRESS_SANITIZER, "allocation failures cannot be made under AddressSanitizer")


def foreign_environment():
    """The environment for a program that is not ours: without the sanitizer
    runtime that the sanitizer build preloads into the interpreter."""
    environment = dict(os.environ)
    environment.pop("LD_PRELOAD", None)
    return environment


def registry_text(values=None, key=DIAG_KEY):
    """The .reg text of one key holding the DWORD values given (or none)."""
    lines = ["Windows Registry Editor Version 5.00", ""]
    if values is not None:
        lines.append("[%s]" % key)
        for name, value in sorted(values.items()):
            lines.append('"%s"=dword:%08x' % (name, value & 0xFFFFFFFF))
        lines.append("")
    return "\n".join(lines)


@contextlib.contextmanager
def registry_file(values=None, key=DIAG_KEY):
    """Points SCRIVANT_REGISTRY_FILE at a fresh file for the block.

    values: None for an empty registry, else a dict of DWORD values under key.
    Yields the file's path; the previous setting comes back afterwards.
    """
    fd, path = tempfile.mkstemp(suffix=".reg", prefix="scrivant-test-")
    with os.fdopen(fd, "w") as f:
        f.write(registry_text(values, key))
    previous = os.environ.get("SCRIVANT_REGISTRY_FILE")
    os.environ["SCRIVANT_REGISTRY_FILE"] = path
    try:
        yield path
    finally:
        if previous is None:
            del os.environ["SCRIVANT_REGISTRY_FILE"]
        else:
            os.environ["SCRIVANT_REGISTRY_FILE"] = previous
        os.remove(path)


def run_fresh(code):
    """Runs dedented code in a new interpreter; returns (exit code, stdout, stderr)."""
    process = subprocess.Popen([sys.executable, "-c", textwrap.dedent(code)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               universal_newlines=True)
    output, errors = process.communicate()
    return process.returncode, output, errors


# ctest ends a suite that runs past its bound without a word from the suite;
# SCRIVANT_SUITE_SECONDS is that bound, set where ctest's is. A child's bound
# is cut so that the child is killed this long before it, while the suite
# can still say what hung.
SUITE_STARTED = time.time()
SUITE_SECONDS = float(os.environ.get("SCRIVANT_SUITE_SECONDS") or 0)
REPORT_SECONDS = 15


def child_bound(bound):
    """bound, or less where a child killed at it would end too near the
    suite's own bound to be reported."""
    if SUITE_SECONDS <= 0:
        return bound
    left = SUITE_STARTED + SUITE_SECONDS - REPORT_SECONDS - time.time()
    return max(1.0, min(bound, left))


def communicate_within(process, bound, kill=None):
    """process.communicate(), but once bound seconds have passed (fewer near
    the suite's own bound: child_bound) the child is ended by kill
    (process.kill when None). Returns (stdout, stderr, None, or the seconds
    after which it was ended)."""
    bound = child_bound(bound)
    reached = threading.Event()

    def on_bound():
        reached.set()
        (kill or process.kill)()

    timer = threading.Timer(bound, on_bound)
    timer.start()
    try:
        output, errors = process.communicate()
    finally:
        timer.cancel()
    return output, errors, bound if reached.is_set() else None


def run_fresh_bounded(code, bound=60):
    """run_fresh, but a child still running after bound seconds (hung) is
    killed with every process it forked, and its exit code is then -9. The
    bound is generous: only a hang reaches it."""
    import signal
    process = subprocess.Popen([sys.executable, "-c", textwrap.dedent(code)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=os.setsid, universal_newlines=True)

    def kill():
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except OSError:  # it ended meanwhile
            pass

    output, errors, _ = communicate_within(process, bound, kill)
    return process.returncode, output, errors


def run_short_of_address_space(setup, call, after):
    """Runs, in a new interpreter inside an apartment with the recording
    engine and a Scrivant `view`: setup, then call with the address space
    limited to 4 GiB, printing "MemoryError" when call raises it, then after.
    Each is one line of code. Returns (exit code, printed words, stderr)."""
    code, output, errors = run_fresh("""
        import resource
        import Host, Scrivant, _RecordingEngine as engine
        Host.CoInitialize()
        engine.register()
        view = Scrivant.Scrivant()
        %s
        limit = 2 ** 32
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        try:
            %s
        except MemoryError:
            print("MemoryError")
        %s
    """ % (setup, call, after))
    return code, output.split(), errors


def argument_spec(function):
    """What inspect says of function's parameters: (args, varargs, keywords or
    varkw, defaults, ...), from getfullargspec where the interpreter has it."""
    import inspect
    read = getattr(inspect, "getfullargspec", None) or inspect.getargspec
    return read(function)


def help_faults(namespace):
    """The public functions and methods in namespace (a class or module dict)
    whose help lacks a docstring that starts with a summary line (followed
    by a blank line when more follows), or hides its parameters behind
    *args or **kwargs, as "name: fault" texts."""
    import inspect
    faults = []
    for name, value in sorted(namespace.items()):
        if name.startswith("_") and name != "__init__":
            continue
        if not inspect.isfunction(value):
            continue
        lines = (value.__doc__ or "").strip().splitlines()
        if not lines or not lines[0].strip() or (len(lines) > 1 and lines[1].strip()):
            faults.append("%s: no summary line" % name)
        argspec = argument_spec(value)
        if argspec.varargs or argspec[2]:
            faults.append("%s: parameters hidden" % name)
    return faults


# Where a byte string keeps its length: after its reference count and type.
_STR_SIZE_OFFSET = ctypes.sizeof(ctypes.c_ssize_t) + ctypes.sizeof(ctypes.c_void_p)


@contextlib.contextmanager
def claimed_length(length):
    """Yields a new byte string that claims to hold length bytes, for the
    block only.

    Its bytes past the real ones do not exist: only code that refuses the
    string, or reads nothing but its length, may be given it.
    """
    text = b"".join([b"claimed", b" length"])  # a new object, never shared
    size = ctypes.c_ssize_t.from_address(id(text) + _STR_SIZE_OFFSET)
    assert size.value == len(text)
    real, size.value = size.value, length
    try:
        yield text
    finally:
        size.value = real


class Captured(object):
    text = ""

    def lines(self):
        return self.text.splitlines()


@contextlib.contextmanager
def capture_stderr():
    """Captures file descriptor 2 (where the debugger output goes)."""
    import sys
    sys.stderr.flush()
    captured = Captured()
    saved = os.dup(2)
    with tempfile.TemporaryFile("w+") as sink:
        os.dup2(sink.fileno(), 2)
        try:
            yield captured
        finally:
            sys.stderr.flush()
            os.dup2(saved, 2)
            os.close(saved)
            sink.seek(0)
            captured.text = sink.read()


class EngineTestCase(unittest.TestCase):
    """Runs each test in an apartment with the recording engine registered."""

    def setUp(self):
        import Host
        import _RecordingEngine
        self.engine = _RecordingEngine
        Host.CoInitialize()
        self.addCleanup(Host.CoUninitialize)
        _RecordingEngine.reset()
        _RecordingEngine.register()
        self.addCleanup(_RecordingEngine.revoke)
        self.addCleanup(_RecordingEngine.reset)

    def calls(self):
        """The engine calls made since the last look, as (name, [args])."""
        return self.engine.take_calls()

    def call_past_held_engine(self, call, msg=None):
        """Runs call() while another thread lets go the engine call held by
        hold_next, which it can do only once call has let the interpreter
        lock go; returns what call returned."""
        released = []
        helper = threading.Thread(target=lambda: released.append(self.engine.release_held()))
        helper.start()
        result = call()
        helper.join()
        self.assertEqual(released, [True], msg)
        self.assertFalse(self.engine.held_call_timed_out(), msg)
        return result


class ViewTestCase(EngineTestCase):
    """An EngineTestCase with a Scrivant object, self.view, made with the
    diagnostic messages on when the class sets `diagnostics`; the engine
    calls of its making are forgotten."""

    diagnostics = False

    def setUp(self):
        super(ViewTestCase, self).setUp()
        import Scrivant
        if self.diagnostics:
            with registry_file({"DumpMsg": 1}):
                self.view = Scrivant.Scrivant()
        else:
            self.view = Scrivant.Scrivant()
        self.addCleanup(self.__dict__.pop, "view", None)
        self.calls()

    def checked(self, method, *args):
        """Calls method(*args); fails if an exception was left pending."""
        return self.engine.call_checked(method, *args)


class RealEngineTestCase(unittest.TestCase):
    """Runs each test in an apartment with the real draw engine: the one that
    build/registry.reg names, with nothing registered for the process."""

    def setUp(self):
        import Host
        registry = os.environ.get("SCRIVANT_REGISTRY_FILE", "")
        self.assertEqual(os.path.basename(registry), "registry.reg")
        with open(registry) as f:
            self.assertIn("libdrawengine.so", f.read())
        Host.CoInitialize()
        self.addCleanup(Host.CoUninitialize)
        self.folder = tempfile.mkdtemp(prefix="scrivant-engine-")
        self.addCleanup(shutil.rmtree, self.folder)
