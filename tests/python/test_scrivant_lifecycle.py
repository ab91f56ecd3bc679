"""A Scrivant object's life as the user interface sees it: the diagnostic
lines it writes, an object made outside a COM apartment, and Uninitialize
while another thread calls the engine."""
import threading
import unittest

import Scrivant
from scrivant_testing import E_FAIL, EngineTestCase, capture_stderr, registry_file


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


class UninitializeRaceTest(EngineTestCase):
    def test_no_call_reaches_the_engine_once_uninitialize_lets_it_go(self):
        view = Scrivant.Scrivant()
        progress = threading.Condition()
        results = []  # (started after the release began, result)
        release_began_after = []
        stop = []

        def call_engine_in_a_loop():
            while not stop:
                releasing = bool(release_began_after)
                result = view.AllocateBuffer()
                with progress:
                    results.append((releasing, result))
                    progress.notify_all()

        def while_the_engine_is_released():
            # Uninitialize has let the lock go: the loop gets three more rounds.
            with progress:
                release_began_after.append(len(results))
                while len(results) < release_began_after[0] + 3 and worker.is_alive():
                    progress.wait(1)

        worker = threading.Thread(target=call_engine_in_a_loop)
        worker.start()
        with progress:
            while not results:
                progress.wait(1)
        self.engine.set_release_observer(while_the_engine_is_released)
        self.addCleanup(self.engine.set_release_observer, None)
        self.assertEqual(view.Uninitialize(), 0)
        stop.append(True)
        worker.join()

        self.assertEqual(len(release_began_after), 1)
        after = [result for releasing, result in results if releasing]
        self.assertGreaterEqual(len(after), 3)
        self.assertEqual(set(after), {E_FAIL})
        reached = [result for result in (r for _, r in results) if result == 0]
        self.assertEqual(self.calls(), [("AllocateBuffer", [])] * len(reached))


class OutsideApartmentTest(EngineTestCase):
    def test_object_without_engine_answers_e_fail(self):
        # The engine is registered and this thread is in an apartment; the
        # worker thread is not, so its object gets no engine.
        results = []

        def work():
            view = Scrivant.Scrivant()
            results.extend([view.AllocateBuffer(), view.ReleaseBuffer(),
                            view.InitBuffer(b"abcd", 1, 1), view.Uninitialize()])

        worker = threading.Thread(target=work)
        worker.start()
        worker.join()
        self.assertEqual(results, [E_FAIL, E_FAIL, E_FAIL, 0])
        self.assertEqual(self.calls(), [])
        self.assertEqual(self.engine.live_engines(), 0)


if __name__ == "__main__":
    unittest.main()
