"""Testing points against a mask image, read from the image directly: with
the recording engine registered for the process, and without any engine."""
import unittest

import Host
from scrivant_testing import ViewTestCase, capture_stderr


def mask_with(offset, value, width=4, height=3):
    """A one-byte-per-pixel mask whose only non-zero byte is at offset."""
    pixels = bytearray(width * height)
    pixels[offset] = value
    return Host.ImageBuffer(width, height, 1, bytes(pixels))


class MaskHitTestTest(ViewTestCase):
    diagnostics = True

    def test_points_of_a_four_by_three_mask(self):
        rows = [((2, 1), True), ((1, 2), False), ((6, 0), False), ((-1, 1), False),
                ((4, 1), False), ((2, 3), False), ((2, -1), False), ((0, 0), False)]
        for without_engine in (False, True):
            if without_engine:
                self.view.Uninitialize()
            for value in (1, 128, 255):
                mask = mask_with(6, value)
                for (x, y), inside in rows:
                    self.assertIs(self.view.MaskHitTest(mask, x, y), inside, (x, y, value))
                self.assertEqual((mask.lock_count, mask.unlock_count), (len(rows), len(rows)))
        self.assertEqual(self.calls(), [])

    def test_images_that_give_no_pixels(self):
        # (image, the line printed, the unlock count afterwards)
        failing = mask_with(6, 1)
        failing.set_lock_behaviour(Host.LOCK_FAILS)
        empty = mask_with(6, 1)
        empty.set_lock_behaviour(Host.LOCK_GIVES_NULL_BUFFER)
        rows = [
            (None, ["[Scrivant] Scrivant::MaskHitTest Null Pointer : pVOQImageBuffer", ""]),
            (failing, []),
            (empty, ["[Scrivant] Scrivant::MaskHitTest Null Pointer : pMaskBuffer", ""]),
        ]
        for image, lines in rows:
            with capture_stderr() as output:
                self.assertIs(self.view.MaskHitTest(image, 2, 1), False)
            self.assertEqual(output.lines(), lines)
        self.assertEqual([(i.lock_count, i.unlock_count) for i in (failing, empty)],
                         [(1, 0), (1, 0)])


if __name__ == "__main__":
    unittest.main()
