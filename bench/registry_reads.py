"""Time of a Scrivant construction against the size of the registry file.

Each construction reads the diagnostic switches and asks COM for the draw
engine, both through the registry. Rows, in one process:

- an empty registry file;
- a registry file of 30,000 keys (half of them siblings under
  HKEY_LOCAL_MACHINE\\SoftWare, half under HKEY_CLASSES_ROOT\\CLSID, where
  the constructor looks), unchanged for a few seconds, as a registry in use
  is: it is parsed once and then only checked for changes;
- the same file just touched: the registry trusts no time stamp within two
  seconds of its read, so for that long each read compares the file's bytes.

The first two rows take turns over several passes, the third runs last; each prints the minimum and median
microseconds of one construction, and the goal row the ratio of the medians.

Run it through bench/run.sh, which sets PYTHONPATH.
"""
import os
import shutil
import tempfile
import time

PASSES = 5
CONSTRUCTIONS = 400  # a round
KEYS = 30000
SETTLE_SECONDS = 3  # longer than the two seconds the registry distrusts
GOAL = 2.0


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def write_registry(path, keys):
    lines = ["Windows Registry Editor Version 5.00", ""]
    for i in range(keys // 2):
        lines += ["[HKEY_LOCAL_MACHINE\\SoftWare\\Bench%05d]" % i, '"Number"=dword:%08x' % i, ""]
        lines += ["[HKEY_CLASSES_ROOT\\CLSID\\{%08X-0000-0000-0000-000000000000}]" % i,
                  '@="bench"', ""]
    with open(path, "w") as registry:
        registry.write("\n".join(lines) + "\n")


def round_seconds(make):
    start = time.time()
    for _ in range(CONSTRUCTIONS):
        make()
    return (time.time() - start) / CONSTRUCTIONS


def main():
    import Host
    import Scrivant
    Host.CoInitialize()
    directory = tempfile.mkdtemp(prefix="scrivant-bench-")
    try:
        empty = os.path.join(directory, "empty.reg")
        big = os.path.join(directory, "big.reg")
        open(empty, "w").close()
        write_registry(big, KEYS)
        time.sleep(SETTLE_SECONDS)
        rows = [("empty registry", empty), ("%d-key registry" % KEYS, big)]
        touched = "%d-key registry, just touched" % KEYS
        samples = dict((name, []) for name in [name for name, _ in rows] + [touched])
        for _ in range(PASSES + 1):  # the first pass warms up
            for name, path in rows:
                os.environ["SCRIVANT_REGISTRY_FILE"] = path
                samples[name].append(round_seconds(Scrivant.Scrivant))
        # Last, since the big file's time stamps are then distrusted a while.
        for _ in range(PASSES + 1):
            os.utime(big, None)
            samples[touched].append(round_seconds(Scrivant.Scrivant))
        print("Scrivant() construction, %d rounds of %d (microseconds)"
              % (PASSES, CONSTRUCTIONS))
        print("%-40s %10s %10s" % ("", "min", "median"))
        for name in [name for name, _ in rows] + [touched]:
            counted = samples[name][1:]
            print("%-40s %10.1f %10.1f" % (name, 1e6 * min(counted), 1e6 * median(counted)))
        ratio = median(samples[rows[1][0]][1:]) / median(samples[rows[0][0]][1:])
        print("%d-key registry / empty registry = %.2f (goal <= %.1f)" % (KEYS, ratio, GOAL))
    finally:
        shutil.rmtree(directory)


if __name__ == "__main__":
    main()
