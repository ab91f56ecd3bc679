"""The mask point query from Python: UpdateSelectionMask with the draw engine
of the build tree on a 4096 x 4096 mask with a large selection (an ellipse
600 pixels from the edges, with some noise near its edge, as in
engine_bench), against its two floors, measured in the same process:

- one plain pass over the mask's bytes (_MaskFloor.mask_pass), the least
  the engine's two-pass query can cost;
- a list of as many (x, y, value) tuples as the call returns, built directly
  (_MaskFloor.point_list), the least the interpreter takes to make it.

Prints the median and minimum of each, then the engine's share of the call
(the call less the list floor) over the pass floor, goal at most 2, and the
whole call over the sum of the floors. Run by bench/run.sh with
SCRIVANT_REGISTRY_FILE naming build/registry.reg and the build tree's
python/ and bench/ folders on PYTHONPATH.
"""
import sys
import timeit

import Host
import Scrivant
import _MaskFloor

SIDE = 4096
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


def measure(step):
    seconds = []
    for _ in range(ROUNDS):
        start = timeit.default_timer()
        for _ in range(PER_ROUND):
            step()
        seconds.append((timeit.default_timer() - start) / PER_ROUND)
    seconds.sort()
    return seconds[len(seconds) // 2], seconds[0]


def row(label, timing):
    print("  %-46s %10.1f us %10.1f us" % (label, timing[0] * 1e6, timing[1] * 1e6))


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
    call = measure(lambda: view.UpdateSelectionMask(mask, 1.0, whole, whole + (0.5,), 0, 0,
                                                    SIDE, SIDE))
    floor = measure(lambda: _MaskFloor.mask_pass(data, 127))
    built = measure(lambda: _MaskFloor.point_list(count, SIDE))
    print("Mask point query from Python on a %d x %d mask (%d points; median, minimum)" %
          (SIDE, SIDE, count))
    row("UpdateSelectionMask, both passes and the list", call)
    row("floor: one plain pass over the bytes", floor)
    row("floor: the list of tuples, built directly", built)
    print("  (call - list floor) / pass floor: %.2f (goal: at most 2)" %
          ((call[0] - built[0]) / floor[0]))
    print("  call / (pass floor + list floor): %.2f" % (call[0] / (floor[0] + built[0])))
    view.Uninitialize()


if __name__ == "__main__":
    main()
