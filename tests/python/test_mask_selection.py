"""Bringing a selection mask up to date, and the notices of completed
updates, against the recording engine registered for the process."""
import gc
import sys
import threading
import unittest

import Host
import Scrivant
import _Scrivant
from scrivant_testing import (ViewTestCase, capture_stderr, run_short_of_address_space,
                              skip_under_address_sanitizer)

REGION = (0, 1, 4, 3)
ROI = (1, 0, 2, 2, 0.5)


def line(text):
    return "[Scrivant] [Scrivant][UpdateSelectionMask][ERROR]" + text


class SelectionMaskTest(ViewTestCase):
    diagnostics = True

    def setUp(self):
        super(SelectionMaskTest, self).setUp()
        self.mask = Host.ImageBuffer(4, 3, 1)

    def update(self, *args, **changes):
        """UpdateSelectionMask with the usual arguments, some replaced."""
        values = dict(mask=self.mask, zoom=2.0, region=REGION, roi=ROI, view_x=10, view_y=-20,
                      width=4, height=3)
        values.update(changes)
        return self.view.UpdateSelectionMask(values["mask"], values["zoom"], values["region"],
                                             values["roi"], values["view_x"], values["view_y"],
                                             values["width"], values["height"], *args)

    def engine_args(self, points=None, count=0, invert=0, region=REGION, roi=ROI):
        return [points, count, int(self.mask.this), 2.0, list(region), 0.0, list(roi[:4]),
                roi[4], 10, -20, 4, 3, invert]

    def test_refusals_print_their_line_and_do_not_reach_the_engine(self):
        rows = [
            (dict(width=0), line("Image size is : (0, 3)")),
            (dict(height=-1), line("Image size is : (4, -1)")),
            (dict(mask=Host.ImageBuffer(4, 3, 3)), line("GetBytesPerPixel : 3")),
            (dict(roi=(10, 10, 0, 5, 1.0)), line("stMaskROI size =0")),
            (dict(roi=[1, 0, 2, 2, 0.5]), line("stMaskROI size =0")),
            (dict(roi=(1, 0, 2)), line("stMaskROI size =0")),
            (dict(mask=None), None),
        ]
        for changes, message in rows:
            with capture_stderr() as output:
                result = self.engine.call_checked(self.update, **changes)
            self.assertIsNone(result, changes)
            self.assertEqual(output.lines(), [message] if message else [], changes)
        self.assertEqual(self.calls(), [])

    def test_no_points_is_one_pass_and_an_empty_list(self):
        self.assertEqual(self.update(), [])
        self.assertEqual(self.calls(), [("UpdateSelectionMask", self.engine_args())])

    def test_only_points_with_a_positive_value_come_back(self):
        self.engine.set_points("UpdateSelectionMask",
                               [(3, 4, 1), (5, 6, 0), (7, 8, -2), (9, 4, 255)])
        points = self.update()
        self.assertEqual(points, [(3, 4, 1), (9, 4, 255)])
        # Tuples of ints: nothing for the cyclic collector to walk.
        self.assertEqual([gc.is_tracked(point) for point in points], [False, False])
        self.assertEqual(self.calls(), [
            ("UpdateSelectionMask", self.engine_args()),
            ("UpdateSelectionMask", self.engine_args(points=[0] * 12, count=4)),
        ])

    def test_both_forms_and_what_reaches_the_engine(self):
        # (arguments added, arguments replaced, what the engine sees instead)
        rows = [
            ((), {}, {}),
            ((True,), {}, dict(invert=1)),
            ((0,), {}, {}),
            ((), dict(roi=(1, 0, -5, 5, 1)), dict(roi=(1, 0, -5, 5, 1.0))),  # negative goes on
            ((), dict(region=(1, 2, "x", 4)), dict(region=(1, 2, 0, 0))),
            ((), dict(region=None), dict(region=(0, 0, 0, 0))),
        ]
        for args, changes, seen in rows:
            self.assertEqual(self.engine.call_checked(self.update, *args, **changes), [])
            self.assertEqual(self.calls(), [("UpdateSelectionMask", self.engine_args(**seen))],
                             (args, changes))

    def test_counts_that_change_between_the_passes(self):
        self.engine.set_points("UpdateSelectionMask", [(1, 1, 1), (2, 2, 2), (3, 3, 3)])
        # (first pass claims, second pass claims, points that come back)
        rows = [(3, 1, [(1, 1, 1)]), (2, 5, [(1, 1, 1), (2, 2, 2)]), (0, 3, [])]
        for first, second, points in rows:
            self.engine.set_pass_counts("UpdateSelectionMask", first, second)
            self.assertEqual(self.update(), points, (first, second))
            self.assertEqual(len(self.calls()), 2 if first else 1)

    @skip_under_address_sanitizer
    def test_a_point_array_that_cannot_be_made_is_a_memory_error(self):
        # In a process of its own whose address space is too small for the
        # 4294967295 records the engine claims.
        code, words, errors = run_short_of_address_space(
            'mask = Host.ImageBuffer(4, 3, 1); '
            'engine.set_pass_counts("UpdateSelectionMask", 0xFFFFFFFF, 0)',
            "view.UpdateSelectionMask(mask, 1.0, (0, 0, 4, 3), (0, 0, 4, 3, 1.0), 0, 0, 4, 3)",
            "print(view.UpdateSelectionMask(mask, 1.0, (0, 0, 4, 3), (0, 0, 4, 3, 1.0), "
            "0, 0, 4, 0)); print(len(engine.take_calls()))")
        self.assertEqual((code, words), (0, ["MemoryError", "None", "1"]), errors)


class NoticeTest(ViewTestCase):
    def setUp(self):
        super(NoticeTest, self).setUp()
        self.received = []

    def record(self, *args):
        self.received.append((args, threading.current_thread().name))

    def test_registration_reaches_the_engine_first(self):
        self.assertIs(self.view.SetUpdateMaskCB(self.record), True)
        [(operation, (callback, context))] = self.calls()
        self.assertEqual(operation, "SetUpdateMaskCB")
        self.assertIsNotNone(callback)
        self.assertEqual(context, int(self.view.this))

    def test_notices_arrive_from_the_engine_thread_as_text(self):
        self.view.SetUpdateMaskCB(self.record)
        for value in (42, 0, -1, 0x1f):
            self.assertTrue(self.engine.fire_mask_updated(value))
        main = threading.current_thread().name
        self.assertEqual([args for args, _ in self.received], [
            ("MASK_UPDATE_COMPLETE", u"0x2a"),
            ("MASK_UPDATE_COMPLETE", u"0xffffffff"),
            ("MASK_UPDATE_COMPLETE", u"0x1f"),
        ])
        for args, thread in self.received:
            self.assertEqual([type(arg) for arg in args], [str, type(u"")])
            self.assertNotEqual(thread, main)

    def test_a_new_callable_replaces_the_old(self):
        first, second = [], []
        first_callable = lambda *args: first.append(args)
        held = sys.getrefcount(first_callable)
        self.view.SetUpdateMaskCB(first_callable)
        self.view.SetUpdateMaskCB(lambda *args: second.append(args))
        self.assertEqual(sys.getrefcount(first_callable), held)
        self.engine.fire_mask_updated(5)
        self.assertEqual((first, second), ([], [("MASK_UPDATE_COMPLETE", u"0x5")]))

    def test_none_unregisters(self):
        self.view.SetUpdateMaskCB(self.record)
        self.calls()
        self.assertIs(self.view.SetUpdateMaskCB(None), True)
        self.assertEqual(self.calls(), [("SetUpdateMaskCB", [None, None])])
        self.assertFalse(self.engine.fire_mask_updated(1))
        self.assertEqual(self.received, [])

    def test_without_engine_false_and_the_callable_kept(self):
        callable_ = lambda *args: None
        self.view.SetUpdateMaskCB(callable_)
        self.view.Uninitialize()
        held = sys.getrefcount(callable_)
        self.calls()
        for value in (None, self.record):
            self.assertIs(self.view.SetUpdateMaskCB(value), False)
        self.assertEqual(sys.getrefcount(callable_), held)
        self.assertEqual(self.calls(), [])

    def test_an_old_callable_whose_release_uninitialises_the_object(self):
        class Uninitialising(object):
            def __init__(self, view):
                self.view = view

            def __call__(self, *args):
                pass

            def __del__(self):
                self.view.Uninitialize()

        self.view.SetUpdateMaskCB(Uninitialising(self.view))
        self.calls()
        self.assertIs(self.view.SetUpdateMaskCB(self.record), False)
        # Only the unregistration of the Uninitialize; nothing registers.
        self.assertEqual(self.calls(), [("SetUpdateMaskCB", [None, None])])

    def test_a_callable_that_raises_does_not_disturb_the_engine_thread(self):
        def fail(*args):
            self.received.append(args)
            raise ValueError("from the notice")

        self.view.SetUpdateMaskCB(fail)
        with capture_stderr() as output:
            self.assertTrue(self.engine.fire_mask_updated(1))
            self.assertTrue(self.engine.fire_mask_updated(2))
        self.assertEqual(len(self.received), 2)
        self.assertEqual(output.text.count("ValueError: from the notice"), 2)

    def test_a_callable_that_deletes_its_object(self):
        holder = [Scrivant.Scrivant()]
        deleted = []

        def delete_view(*args):
            _Scrivant.delete_Scrivant(holder[0].this)
            deleted.append(args)

        holder[0].SetUpdateMaskCB(delete_view)
        del delete_view
        self.assertTrue(self.engine.fire_mask_updated(3))
        self.assertFalse(self.engine.fire_mask_updated(4))
        self.assertEqual(deleted, [("MASK_UPDATE_COMPLETE", u"0x3")])
        self.assertEqual(self.engine.live_engines(), 1)  # only self.view's

    def test_registrations_of_two_threads_that_reach_the_engine_out_of_order(self):
        # The unregistration of one thread is held in the engine while another
        # thread registers: though it lands last, the engine is left with the
        # callback, since the object holds a callable.
        self.view.SetUpdateMaskCB(self.record)
        self.engine.hold_next("SetUpdateMaskCB")
        unregistering = threading.Thread(target=self.view.SetUpdateMaskCB, args=(None,))
        unregistering.start()
        self.assertTrue(self.engine.wait_held())
        self.assertIs(self.view.SetUpdateMaskCB(self.record), True)
        self.assertTrue(self.engine.release_held())
        unregistering.join()
        self.assertTrue(self.engine.fire_mask_updated(7))
        self.assertEqual([args for args, _ in self.received], [("MASK_UPDATE_COMPLETE", u"0x7")])

    def test_a_registration_that_lands_after_the_object_was_uninitialised(self):
        # The registration is held in the engine while another thread
        # uninitialises the object, whose unregistration then comes first.
        # Once it lands, the registration is taken back before its engine
        # reference goes: neither Release (the second is the last and stops
        # the engine) finds a callback to notify.
        view = Scrivant.Scrivant()
        posted = []
        self.engine.set_release_observer(lambda: posted.append(self.engine.post_mask_updated(9)))
        self.addCleanup(self.engine.set_release_observer, None)
        self.engine.hold_next("SetUpdateMaskCB")
        registering = threading.Thread(target=view.SetUpdateMaskCB, args=(self.record,))
        registering.start()
        self.assertTrue(self.engine.wait_held())
        self.assertEqual(view.Uninitialize(), 0)
        self.assertTrue(self.engine.release_held())
        registering.join()
        self.engine.set_release_observer(None)
        self.engine.wait_for_notices()
        self.assertEqual(posted, [0, 0])
        self.assertEqual(self.received, [])
        self.assertEqual(self.engine.live_engines(), 1)  # only self.view's

    def test_no_notice_reaches_an_object_deleted_or_uninitialised_meanwhile(self):
        # A storm of notices is delivered while another thread ends the
        # object. Where the end allows it, a third thread is in the middle of
        # an engine call of the object meanwhile, so that the end does not
        # release the engine for the last time.
        def drop(holder):
            del holder[0]

        # (way to end the object, an engine call in progress meanwhile)
        ways = [
            (drop, False),
            (lambda holder: _Scrivant.delete_Scrivant(holder[0].this), True),
            (lambda holder: holder[0].Uninitialize(), True),
        ]
        mask = Host.ImageBuffer(4, 3, 1)
        for end, engine_call_meanwhile in ways:
            holder = [Scrivant.Scrivant()]
            arrived = threading.Event()
            count = []

            def notice(*args):
                count.append(args)
                arrived.set()

            holder[0].SetUpdateMaskCB(notice)
            del notice
            if engine_call_meanwhile:
                in_engine = threading.Thread(
                    target=_Scrivant.Scrivant_UpdateSelectionMask,
                    args=(holder[0].this, mask, 1.0, REGION, ROI, 0, 0, 4, 3))
                self.engine.hold_next("UpdateSelectionMask")
                in_engine.start()
                self.assertTrue(self.engine.wait_held())
            self.assertEqual(self.engine.post_mask_updated(1, 100000), 1)
            self.assertTrue(arrived.wait(30))
            at_end = []
            ender = threading.Thread(target=lambda: (end(holder), at_end.append(len(count))))
            ender.start()
            ender.join()
            if engine_call_meanwhile:
                self.assertTrue(self.engine.release_held())
                in_engine.join()
                del in_engine
            self.engine.wait_for_notices()
            self.assertEqual(len(count), at_end[0], end)
            del holder[:]
        self.assertEqual(self.engine.live_engines(), 1)  # only self.view's


if __name__ == "__main__":
    unittest.main()
