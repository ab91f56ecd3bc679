"""Pointers shared with a module that SWIG makes for Python 3.

SwigPeer (swig_peer.i) and our modules speak the same runtime: one type
record per mangled name, pointer objects of either accepted by the other,
each refusing the other's types it does not know, ownership handed over
both ways. Every scenario runs in a new interpreter, in both import orders,
and ends with objects of both modules still alive, so that the interpreter's
exit tears down what both made.
"""
import subprocess
import sys
import textwrap
import unittest

IMPORTS = {
    "ours first": "import Host, Scrivant, SwigPeer",
    "peer first": "import SwigPeer, Host, Scrivant",
}

SCENARIOS = {
    # Our pointer object reaches the peer as the address it carries; the
    # peer's, of the same record, reaches us.
    "addresses both ways": """
        image = Host.ImageBuffer(3, 2, 1)
        assert SwigPeer.address_of_image(image) == int(image.this)
        seen = SwigPeer.image_at(int(image.this))
        assert seen.width == 3 and seen.height == 2, (seen.width, seen.height)
        assert type(seen.this).__name__ == "SwigPyObject"
    """,
    # One record per mangled name: the peer makes its pointer object from
    # the record that our class is registered on, so it gives our proxy.
    "one record per name": """
        image = Host.ImageBuffer(1, 1, 1)
        seen = SwigPeer.image_at(int(image.this))
        assert isinstance(seen, Host.ImageBuffer), type(seen)
        assert seen.this == image.this
    """,
    "unknown types refused both ways": """
        view = Scrivant.Scrivant()
        for call, argument in [(SwigPeer.address_of_image, view),
                               (Host._Host.ImageBuffer_GetWidth, SwigPeer.new_peer_only())]:
            try:
                call(argument)
            except TypeError as error:
                assert "of type 'IImageBuffer *'" in str(error), error
            else:
                raise AssertionError("%r took %r" % (call, argument))
        assert SwigPeer.address_of_scrivant(view) == int(view.this)
    """,
    # The peer takes an image over from our pointer object; its own then
    # deletes the image through our class's destroy function.
    "ownership both ways": """
        import gc
        image = Host.ImageBuffer(2, 2, 1)
        before = Host.live_images()
        adopted = SwigPeer.adopt_image(image)
        assert not image.this.own() and adopted.this.own()
        del image
        gc.collect()
        assert Host.live_images() == before
        del adopted
        gc.collect()
        assert Host.live_images() == before - 1, Host.live_images()
    """,
}

# Left alive for the interpreter's exit: images owned by each module.
AT_EXIT = """
    kept = Host.ImageBuffer(1, 1, 1)
    adopted = SwigPeer.adopt_image(Host.ImageBuffer(1, 1, 1))
    view = Scrivant.Scrivant()
"""


def run_fresh(code):
    process = subprocess.Popen([sys.executable, "-c", code],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    output, errors = process.communicate()
    return process.returncode, output.decode(), errors.decode()


class SwigPeerTest(unittest.TestCase):
    def test_scenarios_in_both_import_orders(self):
        for order, imports in sorted(IMPORTS.items()):
            for name, body in sorted(SCENARIOS.items()):
                with self.subTest(order=order, scenario=name):
                    code = "\n".join([imports, textwrap.dedent(body), textwrap.dedent(AT_EXIT),
                                      "print('done')"])
                    status, output, errors = run_fresh(code)
                    self.assertEqual((status, output.strip(), errors), (0, "done", ""))

    def test_one_list_under_the_version_4_name(self):
        for order, imports in sorted(IMPORTS.items()):
            with self.subTest(order=order):
                status, output, errors = run_fresh(textwrap.dedent("""
                    %s
                    import sys
                    print(sorted(name for name in sys.modules if name.startswith("swig_runtime")))
                    print(type(sys.modules["swig_runtime_data4"].type_pointer_capsule).__name__)
                """ % imports))
                self.assertEqual((status, errors), (0, ""))
                self.assertEqual(output.split(), ["['swig_runtime_data4']", "PyCapsule"])


if __name__ == "__main__":
    unittest.main()
