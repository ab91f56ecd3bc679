"""Notices on the draw engine's own threads, against the real engine: waits
that the callbacks of several views could close into a circle, errors of a
callback, notices while the interpreter exits, and fork(). Each case runs in
an interpreter of its own, where a hang (past a generous bound) or a crash is
the failure."""
import unittest

from scrivant_testing import run_fresh_bounded

# A child with `views`, views of the real engine, and `update(view)`, which
# brings a small selection mask up to date so that the view's engine sends a
# notice from its thread.
VIEWS = """
import os, sys, threading, time
import Host, Scrivant, _Scrivant
Host.CoInitialize()
MASK = Host.ImageBuffer(8, 8, 1, b"\\xff" * 64)

def update(view):
    return view.UpdateSelectionMask(MASK, 1.0, (0, 0, 8, 8), (0, 0, 8, 8, 0.5), 0, 0, 8, 8)

def wait_for(condition):
    # Bounded only so that a lost notice ends the child.
    for _ in range(6000):
        if condition():
            return True
        time.sleep(0.01)
    return False
"""

# What the callback of each view in a ring does to the next view once every
# view's callback is running.
RING_ACTIONS = {
    "registers a new callable on": "other.SetUpdateMaskCB(lambda *args: None)",
    "unregisters": "other.SetUpdateMaskCB(None)",
    "uninitialises": "other.Uninitialize()",
    "deletes": "_Scrivant.delete_Scrivant(other.this)",
    # The view goes with its last reference, on this view's notice thread,
    # as it would when the collector freed it there.
    "drops the last reference to": "del other; views[(i + 1) % len(views)] = None",
}

RING = VIEWS + """
views = [Scrivant.Scrivant() for _ in range(%(size)d)]
running = [threading.Event() for _ in range(len(views))]
updated = threading.Event()  # and the views list holds the only references
finished = []

def callback_of(i):
    def callback(*args):
        if running[i].is_set():
            return
        running[i].set()
        for event in running + [updated]:
            event.wait(60)
        other = views[(i + 1) %% len(views)]
        %(action)s
        finished.append(i)
    return callback

for i in range(len(views)):
    views[i].SetUpdateMaskCB(callback_of(i))
    update(views[i])
updated.set()
print(wait_for(lambda: len(finished) == len(views)))
# Every view still works: those with an engine send new notices to a new
# callable, the others refuse.
later, registered = [], 0
for view in filter(None, views):
    try:
        if view.SetUpdateMaskCB(lambda *args: later.append(args)):
            registered += 1
            update(view)
    except TypeError:  # deleted
        pass
print(wait_for(lambda: len(later) == registered))
"""


class NoticeRingTest(unittest.TestCase):
    def test_callbacks_that_act_on_each_other_in_a_ring(self):
        for size in (2, 3):
            for what, action in sorted(RING_ACTIONS.items()):
                status, output, errors = run_fresh_bounded(RING % {"size": size,
                                                                   "action": action})
                self.assertEqual((status, output.split()), (0, ["True", "True"]),
                                 "each of %d views %s the next\n%s" % (size, what, errors))


class CallbackErrorTest(unittest.TestCase):
    def test_system_exit_from_a_callback_is_printed_and_the_process_goes_on(self):
        status, output, errors = run_fresh_bounded(VIEWS + """
            raised = []
            def leave(*args):
                raised.append(args)
                raise SystemExit(3)
            view = Scrivant.Scrivant()
            view.SetUpdateMaskCB(leave)
            try:
                update(view)
                print(wait_for(lambda: raised))
            finally:
                print("went on")
            """.replace("\n            ", "\n"))
        self.assertEqual((status, output.split()), (0, ["True", "went", "on"]), errors)
        self.assertIn("SystemExit: 3", errors)


class InterpreterExitTest(unittest.TestCase):
    def test_notices_are_dropped_once_the_exit_begins(self):
        # Views left to the interpreter's teardown, each with a notice on its
        # way: a notice let in during the teardown would find the modules'
        # globals gone.
        status, output, errors = run_fresh_bounded(VIEWS + """
import atexit
state = {"exiting": False}
atexit.register(lambda: state.update(exiting=True))

def callback(*args):
    if state["exiting"]:
        sys.stdout.write("a notice ran during the exit\\n")

views = [Scrivant.Scrivant() for _ in range(20)]
for view in views:
    view.SetUpdateMaskCB(callback)
for view in views:
    update(view)
""")
        self.assertEqual((status, output, errors), (0, "", ""))


class ExitWatchTest(unittest.TestCase):
    def test_an_interruption_while_the_exit_watch_imports_atexit_is_kept(self):
        # The first callable makes the module import atexit, which runs the
        # import system's Python code, where a signal handler may raise.
        status, output, errors = run_fresh_bounded(VIEWS + """
class Interrupting(object):
    def find_spec(self, name, path=None, target=None):
        if name == "atexit":
            raise KeyboardInterrupt
    find_module = find_spec  # the finder's method under 2.7

sys.modules.pop("atexit", None)
sys.meta_path.insert(0, Interrupting())
view = Scrivant.Scrivant()
try:
    view.SetUpdateMaskCB(lambda *args: None)
    print("dropped")
except KeyboardInterrupt:
    print("kept")
""")
        self.assertEqual((status, output.split()), (0, ["kept"]), errors)


class ForkTest(unittest.TestCase):
    def test_a_child_releases_its_parents_engines_and_gets_its_own_notices(self):
        status, output, errors = run_fresh_bounded(VIEWS + """
notices = []
parent_view = Scrivant.Scrivant()
parent_view.SetUpdateMaskCB(lambda *args: notices.append("parent"))
update(parent_view)
assert wait_for(lambda: notices)
pid = os.fork()
if pid == 0:
    # The parent's view is inert here: its update draws, sends no notice,
    # and it goes without waiting for the parent's engine thread.
    del notices[:]
    update(parent_view)
    view = Scrivant.Scrivant()
    view.SetUpdateMaskCB(lambda *args: notices.append("child"))
    update(view)
    wait_for(lambda: "child" in notices)
    print(sorted(set(notices)))
    # Both engines go here, the parent's without waiting. The child then
    # leaves at once: the interpreter's own locks, made anew by the fork,
    # are not ours to account for at its exit.
    del parent_view, view
    sys.stdout.flush()
    os._exit(0)
_, child_status = os.waitpid(pid, 0)
print(child_status)
""")
        self.assertEqual((status, output.split()), (0, ["['child']", "0"]), errors)


if __name__ == "__main__":
    unittest.main()
