"""What the photo editor's user interface does with _Scrivant, step by step.

Usage: demo.py BUILD_DIR   (make demo runs it)

The demo works in a registry file of its own: it turns the diagnostic
messages on with the `reg` tool, registers a draw engine for the view, and
shows the lines the module writes while a Scrivant object lives.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading

ENGINE_CLSID = "{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}"
DIAG_KEY = r"HKLM\SoftWare\Vandrel\Tintara6"
E_FAIL = -2147467259


def reg(build, *args):
    subprocess.check_call([os.path.join(build, "bin", "reg")] + list(args))


def prepare_registry(build, folder):
    """A registry file with the diagnostics on and an engine registered."""
    path = os.path.join(folder, "registry.reg")
    os.environ["SCRIVANT_REGISTRY_FILE"] = path
    reg(build, "add", DIAG_KEY, "/v", "DumpMsg", "/t", "REG_DWORD", "/d", "1", "/f")
    engine = os.path.join(build, "lib", "libdrawengine.so")
    label = "the draw engine"
    if not os.path.exists(engine):
        # Until the Cairo engine is built, the recording engine of the test
        # fixtures answers for it: it accepts every call and draws nothing.
        engine = os.path.join(build, "lib", "librecording_engine.so")
        label = "the recording engine (a test fixture that draws nothing)"
    reg(build, "add", r"HKCR\CLSID\%s\InprocServer32" % ENGINE_CLSID, "/ve", "/d", engine, "/f")
    print("registry file: %s" % path)
    print("engine:        %s" % label)
    return path


def show(label, value):
    meaning = " (E_FAIL: no engine)" if value == E_FAIL else ""
    print("  %-34s -> %r%s" % (label, value, meaning))


def lifecycle():
    import Host
    import Scrivant

    print("\n1. In a COM apartment, as the user interface's thread is:")
    Host.CoInitialize()
    view = Scrivant.Scrivant()
    photo = "\x80\x80\x80\xff" * 4  # a 2 x 2 grey photo, BGRA
    show("InitBuffer(photo, 2, 2)", view.InitBuffer(photo, 2, 2))
    show("AllocateBuffer()", view.AllocateBuffer())
    show("ReleaseBuffer()", view.ReleaseBuffer())
    show("Uninitialize()", view.Uninitialize())
    show("AllocateBuffer() after it", view.AllocateBuffer())
    del view
    Host.CoUninitialize()

    print("\n2. On a thread outside any apartment, the object has no engine:")
    results = []

    def outside():
        orphan = Scrivant.Scrivant()
        results.append(orphan.AllocateBuffer())
        del orphan

    worker = threading.Thread(target=outside)
    worker.start()
    worker.join()
    show("AllocateBuffer()", results[0])


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    folder = tempfile.mkdtemp(prefix="scrivant-demo-")
    try:
        prepare_registry(build, folder)
        # The diagnostic lines go to the debugger output, standard error here;
        # the demo collects them to show them after each step.
        log_path = os.path.join(folder, "debug-output.txt")
        sys.stdout.flush()
        saved = os.dup(2)
        log = os.open(log_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        os.dup2(log, 2)
        try:
            lifecycle()
        finally:
            sys.stdout.flush()
            os.dup2(saved, 2)
            os.close(log)
        print("\nDebugger output while the objects lived:")
        with open(log_path) as f:
            for line in f:
                print("  | " + line.rstrip("\n"))
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
