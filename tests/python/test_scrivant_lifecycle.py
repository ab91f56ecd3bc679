"""A Scrivant object's life as the user interface sees it: the diagnostic
lines it writes, and an object made outside a COM apartment."""
import threading
import unittest

import Scrivant
from scrivant_testing import EngineTestCase, capture_stderr, registry_file

E_FAIL = -2147467259


def line(text):
    return "[Scrivant] " + text


class LifecycleLinesTest(EngineTestCase):
    def test_lines_of_construction_uninitialize_and_deletion(self):
        with registry_file({"DumpMsg": 1}), capture_stderr() as output:
            view = Scrivant.Scrivant()
            self.assertEqual(self.engine.live_engines(), 1)
            self.assertEqual([view.Uninitialize(), view.Uninitialize()], [0, 0])
            self.assertEqual(self.engine.live_engines(), 0)
            del view
        self.assertEqual(output.lines(), [
            line("[Scrivant][Constructor]"),
            line("[Scrivant][Uninitialize]"),
            line("[Scrivant][Uninitialize]"),
            line("[Scrivant][Destructor]"),
            line("[Scrivant][Uninitialize]"),
        ])
        self.assertEqual(self.engine.live_engines(), 0)

    def test_switch_read_at_each_construction(self):
        with registry_file({"DumpMsg": 0}), capture_stderr() as silent:
            Scrivant.Scrivant()
        with registry_file({"DumpMsg": 1}), capture_stderr() as loud:
            Scrivant.Scrivant()
        self.assertEqual(silent.text, "")
        self.assertEqual(loud.lines()[0], line("[Scrivant][Constructor]"))


class OutsideApartmentTest(EngineTestCase):
    def test_object_without_engine_answers_e_fail(self):
        # The engine is registered and this thread is in an apartment; the
        # worker thread is not, so its object gets no engine.
        results = []

        def work():
            view = Scrivant.Scrivant()
            results.extend([view.AllocateBuffer(), view.ReleaseBuffer(),
                            view.InitBuffer("abcd", 1, 1), view.Uninitialize()])

        worker = threading.Thread(target=work)
        worker.start()
        worker.join()
        self.assertEqual(results, [E_FAIL, E_FAIL, E_FAIL, 0])
        self.assertEqual(self.calls(), [])
        self.assertEqual(self.engine.live_engines(), 0)


if __name__ == "__main__":
    unittest.main()
