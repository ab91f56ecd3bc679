"""The module against the real draw engine of build/registry.reg, one
end-to-end test for each family of methods the module has."""
import unittest

import Scrivant
from scrivant_testing import RealEngineTestCase

S_OK = 0
E_INVALIDARG = -2147024809
E_UNEXPECTED = -2147418113


class LifecycleAndBuffersTest(RealEngineTestCase):
    def test_a_scrivant_gets_the_cairo_engine(self):
        view = Scrivant.Scrivant()
        # Only the real engine checks the photo against its size and wants
        # one before the layer.
        self.assertEqual(view.AllocateBuffer(), E_UNEXPECTED)
        self.assertEqual(view.InitBuffer("abc", 1, 1), E_INVALIDARG)
        photo = bytearray("\x10\x20\x30\xff" * 6)
        data = str(photo)
        self.assertEqual(view.InitBuffer(data, 3, 2), S_OK)
        self.assertEqual(view.InitBuffer(data, 2, 3, "BGRA"), S_OK)
        self.assertEqual(view.InitBuffer(data, 24, 1, "GRAY"), S_OK)
        self.assertEqual(view.InitBuffer(data, 3, 2, "RGB"), E_INVALIDARG)
        self.assertEqual(view.AllocateBuffer(), S_OK)
        self.assertEqual(view.ReleaseBuffer(), S_OK)
        self.assertEqual(view.AllocateBuffer(), E_UNEXPECTED)
        self.assertEqual(view.Uninitialize(), S_OK)


if __name__ == "__main__":
    unittest.main()
