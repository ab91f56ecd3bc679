"""Thread storms against the draw engine of the registry file.

Run by test_thread_storms in a child interpreter, so that a crash or a
deadlock ends only the child:

    python thread_storm.py SEED ROUNDS FOLDER

Eight Python threads each make ROUNDS calls, chosen by a random generator of
their own seeded from SEED, of the methods that let the interpreter lock go
(UpdateSelectionMask, TransformMaskPoints, UpdateIrregularLine,
DrawHistogramGraphByStructure, GetBitmapFromImageFile, SetUpdateMaskCB,
Uninitialize) and of others beside them (MaskHitTest, the histogram draws,
the CHistogramDist counts), on objects shared by all threads, while the
engine's notice threads deliver the notices of every update as fast as they
can. Objects of a third kind are made, used, and deleted or uninitialised by
any thread while their notices are in flight and other threads call them;
images and histogram holders too are made, used and deleted or dropped by
any thread while others call with them.

What is checked, besides the end of the child without a crash or a hang:
- every result equals what the same call gives on one thread, or, for an
  image or a holder that another thread deleted first, what a null one gives;
- "exactly once": the engine numbers its updates 1, 2, 3, ... and may answer
  a burst of them with one notice carrying the latest number. So for each
  object, the numbers its callables receive, in the order they arrive, are
  strictly increasing (none repeated, none after a later one) and never
  beyond the updates it was given; an object whose callable is held
  throughout, given only updates that each count once, receives the number
  of its last update, last;
- a callable held by an object gets a notice of the next update (its
  registration with the engine is not lost to another thread's);
- no notice reaches an object after its Uninitialize or delete returned;
- the CHistogramDist counts are exact once the threads are done.
Each breach is printed as a "FAIL" line and the child exits with 1.
"""
import itertools
import os
import random
import sys
import threading
import time

import Host
import Scrivant
import _Host
import _Scrivant
from scrivant_testing import E_POINTER

THREADS = 8
# Python 3 hands the interpreter lock to another thread every 5 ms by
# default, far less often than 2.7 switches; the storm asks for a switch
# about as often as 2.7 makes one, so that threads meet mid-call.
SWITCH_SECONDS = 0.00002
# How long the end of the run waits for a notice that must come.
NOTICE_WAIT = 60
W, H = 48, 32
REGION = (0, 0, W, H)
SELECTING = (0, 0, W, H, 0.5)
NOTHING_SELECTED = (0, 0, W, H, 1.0)  # no byte is above 255: no points, one update

# The type of the notice's value text, and of the file names passed: unicode
# on 2.7, str on 3.
TEXT = type(u"")

failures = []


def fail(text):
    failures.append(text)


class Ledger(object):
    """The notices that one object's callables receive, in arrival order."""

    def __init__(self, name, slow=False):
        self.name, self.slow = name, slow
        self.values = []
        self.ended = False
        self.updates = itertools.count(1)  # next() is atomic under the lock
        self.arrived = threading.Condition()

    def notice(self, event, text):
        if event != "MASK_UPDATE_COMPLETE" or type(text) is not TEXT:
            fail("%s: notice %r %r" % (self.name, event, text))
        if self.ended:
            fail("%s: notice %s after the object's end returned" % (self.name, text))
        with self.arrived:
            self.values.append(int(text, 16))
            self.arrived.notify_all()
        if self.slow:
            time.sleep(0.0005)  # keeps the notice in flight a little longer

    def callables(self):
        """Two distinct callables that both record here."""
        return [lambda event, text: self.notice(event, text),
                lambda event, text: self.notice(event, text)]

    def wait_beyond(self, value):
        """Waits until a number above value arrives; the last one, or None."""
        deadline = time.time() + NOTICE_WAIT
        with self.arrived:
            while not (self.values and self.values[-1] > value) and time.time() < deadline:
                self.arrived.wait(0.5)
            return self.values[-1] if self.values and self.values[-1] > value else None

    def check_order(self, most):
        for earlier, later in zip(self.values, self.values[1:]):
            if later <= earlier:
                fail("%s: notice %d arrived after %d" % (self.name, later, earlier))
                break
        if self.values and (self.values[0] < 1 or self.values[-1] > most):
            fail("%s: numbers %d..%d, updates at most %d" %
                 (self.name, self.values[0], self.values[-1], most))


def mask_bytes(rng):
    rows = bytearray()
    for y in range(H):
        rows.extend(255 if 8 <= x < 30 and 5 <= y < 25 else rng.choice((0, 40))
                    for x in range(W))
    return bytes(rows)


def make_view(ledger):
    view = Scrivant.Scrivant()
    photo = b"\x30\x60\x90\xff" * (W * H)
    assert view.InitBuffer(photo, W, H) == 0 and view.AllocateBuffer() == 0
    if ledger is not None:
        assert view.SetUpdateMaskCB(ledger.callables()[0]) is True
    return view


class Storm(object):
    def __init__(self, seed, rounds, folder):
        self.seed, self.rounds = seed, rounds
        setup = random.Random(seed)
        self.mask_data = mask_bytes(setup)
        self.mask = Host.ImageBuffer(W, H, 1, self.mask_data)
        # The object whose callable is held throughout, given only updates
        # that select nothing: each of them counts once.
        self.counted = Ledger("counted object")
        self.counted_view = make_view(self.counted)
        # The object every method reaches, whose callable threads replace.
        self.busy = Ledger("busy object")
        self.busy_callables = self.busy.callables()
        # References to each callable with none held by the object.
        self.unheld = self.callable_references()
        self.busy_view = make_view(None)
        self.busy_view.SetUpdateMaskCB(self.busy_callables[0])
        self.busy_updates = itertools.count(1)
        self.pixels = [(i * 7) % 256 for i in range(64 * 64 * 4)]
        self.holder = self.make_holder()
        self.picture = os.path.join(folder, "graph.png")
        assert self.busy_view.SaveGraphToImage(TEXT(self.picture), u"graph") == 0
        # What each call gives on one thread.
        self.points = self.update(self.busy_view, SELECTING)
        assert self.points, "the mask selects nothing"
        self.squares = [(3, 4, 2), (10, 11, 1), (-5, 2, 3)]
        self.transformed = self.busy_view.TransformMaskPoints(self.squares, 2.0, W, H, 0, 0)
        self.bitmap = self.busy_view.GetBitmapFromImageFile(TEXT(self.picture), 40, 30)
        self.hits = [self.busy_view.MaskHitTest(self.mask, x, y) for x, y in ((10, 10), (2, 2))]
        self.line = [(1, 1, 1), (20, 5, 0), (30, 25, 2)]
        # Objects any thread may end, each with its ledger.
        self.victims = []
        self.ledgers = []
        self.victim_names = itertools.count(1)
        # Images and holders any thread may delete, by kind.
        self.doomed = {kind: [] for kind in self.DOOMED}

    def update(self, view, roi, mask=None):
        return view.UpdateSelectionMask(mask or self.mask, 1.0, REGION, roi, 0, 0, W, H)

    def make_holder(self):
        holder = Scrivant.CHistogramDist()
        Host.FillHistogram(holder.m_pHisdist, self.pixels)
        return holder

    def use_image(self, image):
        # Once deleted, the image reads as null: no points, no hit.
        points = self.update(self.busy_view, SELECTING, image)
        hit = self.busy_view.MaskHitTest(image, 10, 10)
        if int(image.this) != 0:
            self.expect("UpdateSelectionMask with an image being deleted", points, self.points)
            self.expect("MaskHitTest on an image being deleted", hit, self.hits[0])

    def use_holder(self, holder):
        # A delete clears the holder's pointer object, which then reads as
        # null: a call that takes it after the delete answers E_POINTER, as
        # for None. One that took it before draws a copy of the record.
        result = self.busy_view.DrawHistogramGraphByStructure(holder)
        if not (result == E_POINTER and int(holder.this) == 0):
            self.expect("DrawHistogramGraphByStructure with a holder being deleted", result, 0)
        Host.FillHistogram(holder.m_pHisdist, self.pixels)

    # kind: (make, use, delete)
    DOOMED = {
        "image": (lambda self: Host.ImageBuffer(W, H, 1, self.mask_data), use_image,
                  _Host.delete_ImageBuffer),
        "holder": (make_holder, use_holder, _Scrivant.delete_CHistogramDist),
    }

    def expect(self, what, got, wanted):
        if got != wanted:
            fail("%s gave %r, on one thread %r" % (what, got, wanted))

    # ---- the actions of a storm thread ----

    def act_update_busy(self, rng):
        next(self.busy_updates)
        self.expect("UpdateSelectionMask", self.update(self.busy_view, SELECTING), self.points)

    def act_update_counted(self, rng):
        next(self.counted.updates)
        self.expect("UpdateSelectionMask selecting nothing",
                    self.update(self.counted_view, NOTHING_SELECTED), [])

    def act_transform(self, rng):
        self.expect("TransformMaskPoints",
                    self.busy_view.TransformMaskPoints(self.squares, 2.0, W, H, 0, 0),
                    self.transformed)

    def act_line(self, rng):
        self.expect("UpdateIrregularLine",
                    self.busy_view.UpdateIrregularLine(self.line, rng.random() < 0.5, 1.5), 0)

    def act_histogram(self, rng):
        self.expect("DrawHistogramGraphByStructure",
                    self.busy_view.DrawHistogramGraphByStructure(self.holder), 0)
        self.expect("DrawTmpGraph", self.busy_view.DrawTmpGraph(), 0)

    def act_counts(self, rng):
        # Counts changed here while other threads draw with the holder.
        taken = rng.randint(1, 5)
        for _ in range(taken):
            if self.holder.AddRef() < 2:
                fail("CHistogramDist.AddRef gave a count below 2")
        for _ in range(taken):
            if self.holder.Release() < 1:
                fail("CHistogramDist.Release ended the shared holder")

    def act_bitmap(self, rng):
        self.expect("GetBitmapFromImageFile",
                    self.busy_view.GetBitmapFromImageFile(TEXT(self.picture), 40, 30),
                    self.bitmap)

    def act_hit_test(self, rng):
        self.expect("MaskHitTest",
                    [self.busy_view.MaskHitTest(self.mask, x, y) for x, y in ((10, 10), (2, 2))],
                    self.hits)

    def act_replace_callable(self, rng):
        callable_ = None if rng.random() < 0.25 else rng.choice(self.busy_callables)
        self.expect("SetUpdateMaskCB", self.busy_view.SetUpdateMaskCB(callable_), True)

    def act_new_victim(self, rng):
        ledger = Ledger("ended object %d" % next(self.victim_names), slow=rng.random() < 0.5)
        view = make_view(ledger)
        self.ledgers.append(ledger)
        for _ in range(rng.randint(1, 4)):
            next(ledger.updates)
            self.expect("UpdateSelectionMask on a new object", self.update(view, SELECTING),
                        self.points)
        # Shared while its notices are still on their way.
        self.victims.append((view, ledger))

    def act_use_victim(self, rng):
        try:
            view, ledger = rng.choice(self.victims)
        except IndexError:  # another thread ended the last one meanwhile
            return
        next(ledger.updates)
        try:
            result = self.update(view, SELECTING)
        except TypeError:
            if int(view.this) != 0:  # only a deleted object refuses its calls
                raise
            return
        if result is not None:  # None once another thread uninitialised it
            self.expect("UpdateSelectionMask on an object being ended", result, self.points)

    def act_register_victim(self, rng):
        # A registration on its way to the engine while another thread ends
        # the object.
        try:
            view, ledger = rng.choice(self.victims)
        except IndexError:
            return
        try:
            view.SetUpdateMaskCB(rng.choice(ledger.callables() + [None]))
        except TypeError:
            if int(view.this) != 0:
                raise

    def act_end_victim(self, rng):
        try:
            view, ledger = self.victims.pop(rng.randrange(len(self.victims)))
        except (IndexError, ValueError):
            return
        way = rng.choice(("delete", "uninitialise", "drop"))
        if way == "delete":
            _Scrivant.delete_Scrivant(view.this)
        elif way == "uninitialise":
            view.Uninitialize()
        else:
            del view  # the last reference here; another thread may still call it
        ledger.ended = way != "drop"  # a dropped object ends when its last user lets go

    def act_doomed(self, rng):
        # Makes, uses, or deletes or drops an image or a holder that other
        # threads may be using.
        kind = rng.choice(sorted(self.DOOMED))
        make, use, delete = self.DOOMED[kind]
        pool = self.doomed[kind]
        chance = rng.random()
        if chance < 0.3 or not pool:
            pool.append(make(self))
            return
        try:
            target = rng.choice(pool)
        except IndexError:  # another thread took the last one meanwhile
            return
        if chance < 0.8:
            try:
                use(self, target)
            except TypeError:
                if int(target.this) != 0:  # only a deleted one is refused
                    raise
            return
        try:
            pool.remove(target)
        except ValueError:
            return
        if rng.random() < 0.5:
            delete(target.this)

    ACTIONS = [("act_update_busy", 4), ("act_update_counted", 4), ("act_transform", 2),
               ("act_line", 1), ("act_histogram", 2), ("act_counts", 2), ("act_bitmap", 1),
               ("act_hit_test", 1), ("act_replace_callable", 2), ("act_new_victim", 1),
               ("act_use_victim", 3), ("act_register_victim", 2),
               ("act_end_victim", 1), ("act_doomed", 3)]

    def worker(self, index):
        Host.CoInitialize()  # objects made on this thread need an apartment
        try:
            rng = random.Random(self.seed * 1000 + index)
            names = [name for name, weight in self.ACTIONS for _ in range(weight)]
            for _ in range(self.rounds):
                getattr(self, rng.choice(names))(rng)
        except Exception as error:
            fail("thread %d: %s: %s" % (index, type(error).__name__, error))
        finally:
            Host.CoUninitialize()

    def run(self):
        threads = [threading.Thread(target=self.worker, args=(i,), name="storm-%d" % i)
                   for i in range(THREADS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    def callable_references(self):
        return [sys.getrefcount(self.busy_callables[i]) for i in range(2)]

    def held_busy_callable(self):
        """Whether the busy object holds one of its callables, told by their
        reference counts; a notice still running holds one more for a while."""
        for _ in range(1000):
            extra = [a - b for a, b in zip(self.callable_references(), self.unheld)]
            if sum(extra) <= 1:
                return sum(extra) == 1
            time.sleep(0.01)
        fail("busy object: its callables stay referenced %r" % extra)

    def check(self):
        # The counted object's last update is delivered, and nothing after it.
        last = next(self.counted.updates) - 1
        if self.counted.wait_beyond(last - 1) != last:
            fail("counted object: the number of its last update, %d, did not arrive (got %r)" %
                 (last, self.counted.values[-3:]))
        self.counted.check_order(last)
        self.busy.check_order(2 * (next(self.busy_updates) - 1))
        for ledger in self.ledgers:
            ledger.check_order(2 * (next(ledger.updates) - 1))
        # Whichever callable the busy object holds now (the last SetUpdateMaskCB
        # of the storm left it there) hears its next update.
        if self.held_busy_callable():
            seen = self.busy.values[-1] if self.busy.values else 0
            self.update(self.busy_view, SELECTING)
            if self.busy.wait_beyond(seen) is None:
                fail("busy object: it holds a callable, but no notice of an update came")
        if self.holder.AddRef() != 2 or self.holder.Release() != 1:
            fail("CHistogramDist: the count is not back to 1")
        for view, ledger in self.victims:
            view.Uninitialize()
            ledger.ended = True
        self.busy_view.SetUpdateMaskCB(None)
        self.counted_view.SetUpdateMaskCB(None)


def main():
    seed, rounds, folder = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    if hasattr(sys, "setswitchinterval"):  # Python 3
        sys.setswitchinterval(SWITCH_SECONDS)
    Host.CoInitialize()
    storm = Storm(seed, rounds, folder)
    storm.run()
    storm.check()
    total = sum(len(ledger.values) for ledger in [storm.counted, storm.busy] + storm.ledgers)
    print("%d threads x %d rounds: %d notices, %d objects ended, %d failures" %
          (THREADS, rounds, total, len(storm.ledgers), len(failures)))
    for text in failures[:50]:
        print("FAIL " + text)
    sys.stdout.flush()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
