"""The mask point query from Python: UpdateSelectionMask with the draw engine
of the build tree on a 4096 x 4096 mask with a large selection (an ellipse
600 pixels from the edges, with some noise near its edge, as in
engine_bench), against its two floors, measured in the same process:

- one plain pass over the mask's bytes (_MaskFloor.mask_pass), the least
  the engine's two-pass query can cost;
- a list of as many (x, y, value) tuples as the call returns, built directly
  (_MaskFloor.point_list), the least the interpreter takes to make it.

Ten runs, each of which measures the three in turn, round by round, and
prints their medians, the engine's share of the call (the call less the list
floor) over the pass floor, goal at most 2, and the whole call over the sum
of the floors, goal at most 1.5 in every run; then the minimum, median and
maximum of both ratios over the runs. Run by bench/run.sh with
SCRIVANT_REGISTRY_FILE naming build/registry.reg and the build tree's
python/ and bench/ folders on PYTHONPATH.
"""
import sys
import timeit

import Host
import Scrivant
import _MaskFloor

SIDE = 4096
RUNS = 10
ROUNDS = int(sys.argv[1]) if len(sys.argv) > 1 else 15
PER_ROUND = 3


def ellipse_mask(side, margin):
    centre = side / 2.0
    radius = centre - margin
    rows = []
    for y in range(side):
        dy = (y - centre) / radius
        if dy * dy > 1:
            rows.append("\0" * side)
            continue
        # x is inside when ((x - centre) / radius)^2 <= 1 - dy^2.
        half = radius * (1 - dy * dy) ** 0.5
        first = max(0, int(-(-(centre - half) // 1)))
        last = min(side, int((centre + half) // 1) + 1)
        while first > 0 and ((first - 1 - centre) / radius) ** 2 + dy * dy <= 1:
            first -= 1
        while first < last and ((first - centre) / radius) ** 2 + dy * dy > 1:
            first += 1
        while last > first and ((last - 1 - centre) / radius) ** 2 + dy * dy > 1:
            last -= 1
        rows.append("\0" * first + "\xff" * (last - first) + "\0" * (side - last))
    mask = bytearray("".join(rows))
    for i in range(20000):  # some noise near the edge, as a soft brush leaves it
        mask[((i * 2654435761) & 0xFFFFFFFF) % len(mask)] ^= 0x80
    return str(mask)


def measure(steps):
    """The median seconds of each step, the steps taking turns in every round
    so that a change in the machine's load slows them alike."""
    seconds = [[] for _ in steps]
    for _ in range(ROUNDS):
        for step, samples in zip(steps, seconds):
            start = timeit.default_timer()
            for _ in range(PER_ROUND):
                step()
            samples.append((timeit.default_timer() - start) / PER_ROUND)
    return [sorted(samples)[len(samples) // 2] for samples in seconds]


def spread(values):
    ordered = sorted(values)
    return ordered[0], ordered[len(ordered) // 2], ordered[-1]


def main():
    Host.CoInitialize()
    view = Scrivant.Scrivant()
    data = ellipse_mask(SIDE, 600)
    mask = Host.ImageBuffer(SIDE, SIDE, 1, data)
    whole = (0, 0, SIDE, SIDE)
    points = view.UpdateSelectionMask(mask, 1.0, whole, whole + (0.5,), 0, 0, SIDE, SIDE)
    if not points:
        sys.exit("mask_points: no points; is the draw engine of the build tree registered?")
    count = len(points)
    del points
    print("Mask point query from Python on a %d x %d mask (%d points), %d runs of %d rounds"
          % (SIDE, SIDE, count, RUNS, ROUNDS))
    print("  %-4s %14s %14s %14s %14s %14s" % ("run", "call", "pass floor", "list floor",
                                              "engine share", "call / floors"))
    shares, wholes = [], []
    for run in range(RUNS):
        call, floor, built = measure([
            lambda: view.UpdateSelectionMask(mask, 1.0, whole, whole + (0.5,), 0, 0, SIDE, SIDE),
            lambda: _MaskFloor.mask_pass(data, 127),
            lambda: _MaskFloor.point_list(count, SIDE)])
        shares.append((call - built) / floor)
        wholes.append(call / (floor + built))
        print("  %-4d %11.1f us %11.1f us %11.1f us %14.2f %14.2f"
              % (run + 1, call * 1e6, floor * 1e6, built * 1e6, shares[-1], wholes[-1]))
    print("  (call - list floor) / pass floor: min %.2f, median %.2f, max %.2f "
          "(goal: at most 2)" % spread(shares))
    print("  call / (pass floor + list floor): min %.2f, median %.2f, max %.2f "
          "(goal: at most 1.5 in every run)" % spread(wholes))
    view.Uninitialize()


if __name__ == "__main__":
    main()
