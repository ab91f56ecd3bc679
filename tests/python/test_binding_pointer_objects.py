"""Pointer objects: their methods, their text, comparison, what collecting an
owning one does, and objects that only borrow the type's name."""
import json
import unittest

import Host
import _BindingProbe as probe
import _Host
import _Scrivant
from scrivant_testing import POINTER_TYPE_NAME, PYTHON3, run_fresh

# Python 3's pointer objects have no __long__ and no __hex__: hex() of one,
# which asks for __index__ there, is refused.
long = type(2 ** 64)  # 2.7's long, Python 3's int


class MethodTest(unittest.TestCase):
    def test_own_flag(self):
        pointer = probe.static_text()
        self.assertFalse(pointer.own())
        # (call, its result, the flag afterwards)
        rows = [
            (lambda: pointer.acquire(), None, True),
            (lambda: pointer.own(False), True, False),
            (lambda: pointer.own(1), False, True),
            (lambda: pointer.disown(), None, False),
            (lambda: pointer.own(), False, False),
        ]
        for call, result, flag in rows:
            self.assertEqual(call(), result)
            self.assertIs(pointer.own(), flag)

    def test_append_and_next(self):
        first, second = probe.static_text(), probe.static_wide_text()
        self.assertIsNone(first.next())
        self.assertIsNone(first.append(second))
        self.assertIs(first.next(), second)
        with self.assertRaises(TypeError):
            first.append("not a pointer object")
        # A wide-text function finds the wchar_t * object further down the chain.
        self.assertEqual(probe.echo_wide_const(first), (u"wide probe text", 0))

    def test_an_append_that_would_close_a_ring_is_refused(self):
        # (links in the chain, which link the last would be appended to)
        for length, closing_at in [(1, 0), (2, 0), (3, 1), (5, 4)]:
            links = [probe.static_text() for _ in range(length)]
            for link, following in zip(links, links[1:]):
                link.append(following)
            with self.assertRaises(ValueError):
                links[-1].append(links[closing_at])
            self.assertIsNone(links[-1].next(), length)
            links[-1].append(probe.static_text())  # a chain that stays a chain

    def test_rings_are_refused_in_chains_built_backwards_and_through_other_modules(self):
        # In a child, where nothing has linked pointer objects yet: a chain
        # built by putting each new link in front, then a ring that would
        # close through a link of another module.
        code = """
            import Host, _BindingProbe as probe

            def refused(link, following):
                try:
                    link.append(following)
                except ValueError:
                    return True
                return False

            links = [probe.static_text()]
            for _ in range(4):
                front = probe.static_text()
                front.append(links[0])
                links.insert(0, front)
            print([refused(links[4], links[0]), refused(links[4], links[2]),
                   refused(links[2], links[0]), refused(links[4], links[4]),
                   refused(probe.static_text(), links[0]), refused(links[0], links[3])])
            image = Host.ImageBuffer(1, 1, 4)
            head, tail = probe.static_text(), probe.static_text()
            image.this.append(head)
            tail.append(image.this)
            print([refused(head, tail), refused(tail, head)])
            """
        status, output, errors = run_fresh(code)
        self.assertEqual(status, 0, errors)
        self.assertEqual(output.split("\n")[:2], ["[True, True, True, True, False, False]",
                                                  "[True, False]"])

    def test_a_long_chain_and_a_would_be_ring_of_a_view_are_freed(self):
        # Dropping a chain ends it without recursing once per link, and a
        # view whose pointer object is refused as its own next goes with its
        # engine. Run in a child, where a deep recursion is a crash.
        code = """
            import Host, Scrivant, _BindingProbe as probe, _RecordingEngine
            Host.CoInitialize()
            _RecordingEngine.register()
            head = link = probe.static_text()
            for _ in range(200000):
                following = probe.static_text()
                link.append(following)
                link = following
            del link, following, head
            v = Scrivant.Scrivant()
            try:
                v.this.append(v.this)
            except ValueError:
                print("refused")
            del v
            print(_RecordingEngine.live_engines())
            """
        status, output, errors = run_fresh(code)
        self.assertEqual(status, 0, errors)
        self.assertEqual(output.split(), ["refused", "0"])

    def test_text_names_type_and_address(self):
        pointer = probe.static_text()
        text = repr(pointer)
        self.assertIn("'char *'", text)
        self.assertNotIn("TCHAR", text)
        self.assertIn("%x" % int(pointer), text)
        self.assertEqual(str(pointer), text)
        self.assertEqual(type(pointer).__name__, POINTER_TYPE_NAME)


class ComparisonTest(unittest.TestCase):
    def test_equal_for_the_same_address_whichever_module_made_them(self):
        image = Host.ImageBuffer(1, 1, 1)
        same = probe.same_image(image)  # made by another module, of another type object
        self.assertIsNot(type(same), type(image.this))
        other = Host.ImageBuffer(1, 1, 1)
        # (left, right, equal)
        rows = [
            (image.this, same, True),
            (same, image.this, True),
            (probe.static_text(), probe.static_text(), True),
            (image.this, other.this, False),
            (image.this, int(image.this), False),
            (image.this, None, False),
        ]
        for left, right, equal in rows:
            self.assertEqual((left == right, left != right), (equal, not equal), (left, right))
        self.assertEqual(hash(image.this), hash(same))
        self.assertEqual(len({image.this, same, other.this}), 2)

    def test_the_hash_outlives_a_delete_and_the_order_follows_the_address(self):
        image = Host.ImageBuffer(1, 1, 1)
        this = image.this
        kept = {this}
        _Host.delete_ImageBuffer(this)
        self.assertEqual(int(this), 0)
        self.assertIn(this, kept)
        kept.remove(this)
        pointers = [Host.ImageBuffer(1, 1, 1).this for _ in range(6)] + [probe.static_text()]
        self.assertEqual(sorted(pointers), sorted(pointers, key=int))
        first, second = sorted(pointers, key=int)[:2]
        self.assertEqual((first < second, first <= second, first > second, first >= second),
                         (True, True, False, False))
        same = probe.same_image(first)
        self.assertEqual((first <= same, first >= same, first < same), (True, True, False))

    def test_int_and_hex_give_the_address(self):
        image = Host.ImageBuffer(1, 1, 1)
        address = int(image.this)
        self.assertIn("%x" % address, repr(image.this))
        self.assertEqual(long(image.this), address)
        if PYTHON3:
            self.assertRaises(TypeError, hex, image.this)
        else:
            self.assertEqual(hex(image.this), hex(address))
        self.assertEqual(int(probe.same_image(image)), address)


class BorrowedNameTest(unittest.TestCase):
    def test_a_python_class_named_like_pointer_objects_is_refused(self):
        small = type(POINTER_TYPE_NAME, (), {"__slots__": ()})()
        # As large as a pointer object, with fields that are no address or type record.
        large = type(POINTER_TYPE_NAME, (), {"__slots__": ("ptr", "ty", "own", "next")})()
        large.ptr, large.ty, large.own, large.next = "address", "type", 1, None
        for fake in (small, large):
            with self.assertRaises(TypeError):
                probe.describe_image(fake)
            with self.assertRaises(TypeError):
                _Scrivant.Scrivant_AllocateBuffer(fake)
            with self.assertRaises(TypeError):
                probe.static_text().append(fake)


class HookTest(unittest.TestCase):
    def test_a_kind_acts_on_the_pointer_object_it_matched_after_the_call(self):
        image = Host.ImageBuffer(1, 1, 1)
        self.assertEqual(probe.end_ownership_at_zero(image, 1), 1)
        self.assertTrue(image.this.own())
        self.assertEqual(probe.end_ownership_at_zero(image, 0), 0)
        self.assertFalse(image.this.own())
        self.assertEqual(probe.end_ownership_at_zero(None, 0), 0)
        image.this.acquire()


class CollectionTest(unittest.TestCase):
    def test_owning_object_without_a_class_leaks_and_says_so(self):
        code = """
            import Host, _RecordingEngine, _Scrivant
            Host.CoInitialize()
            _RecordingEngine.register()
            this = _Scrivant.new_Scrivant()
            del this
            print("engines alive: %d" % _RecordingEngine.live_engines())
            _RecordingEngine.revoke()
            """
        status, output, errors = run_fresh(code)
        self.assertEqual(status, 0, errors)
        leak, alive = output.splitlines()
        self.assertIn("'Scrivant *'", leak)
        self.assertEqual(alive, "engines alive: 1")

    def test_owning_object_is_deleted_through_its_class_destroy_function(self):
        # The destroy function deletes the object and then fails: its error is
        # reported as unraisable and does not replace an exception that is
        # already on its way when the pointer object goes.
        code = """
            import json, Host, _RecordingEngine, _Scrivant
            Host.CoInitialize()
            _RecordingEngine.register()
            seen = []

            class Destroy(object):
                def __call__(self, this):
                    seen.append([int(this), repr(this), this.own()])
                    _Scrivant.delete_Scrivant(this)
                    raise RuntimeError("destroy fails")

            class Registered(object):
                __swig_destroy__ = Destroy()

            _Scrivant.Scrivant_swigregister(Registered)
            this = _Scrivant.new_Scrivant()
            address, text = int(this), repr(this)
            del this
            try:
                _Scrivant.new_Scrivant() + 1  # dies while the TypeError is pending
            except Exception as error:
                caught = type(error).__name__
            print(json.dumps({"expected": [address, text, False], "seen": seen, "caught": caught,
                              "alive": _RecordingEngine.live_engines()}))
            _RecordingEngine.revoke()
            """
        status, output, errors = run_fresh(code)
        self.assertEqual(status, 0, errors)
        result = json.loads(output)
        self.assertEqual(result["seen"][0], result["expected"])
        self.assertEqual(len(result["seen"]), 2)
        self.assertEqual(result["caught"], "TypeError")
        self.assertEqual(result["alive"], 0)
        self.assertEqual(errors.count("destroy fails"), 2)

    def test_a_destroy_function_may_keep_the_object_it_is_handed(self):
        # A builtin taking one argument keeps what it is given: a live
        # pointer object that owns nothing, so the view is deleted once.
        code = """
            import Host, _RecordingEngine, _Scrivant
            Host.CoInitialize()
            _RecordingEngine.register()
            kept = []

            class Registered(object):
                __swig_destroy__ = kept.append

            _Scrivant.Scrivant_swigregister(Registered)
            this = _Scrivant.new_Scrivant()
            address = int(this)
            del this
            print("%s %s %d" % (int(kept[0]) == address, kept[0].own(),
                                _RecordingEngine.live_engines()))
            _Scrivant.delete_Scrivant(kept[0])
            print("%d %d" % (int(kept[0]), _RecordingEngine.live_engines()))
            del kept[:]
            """
        status, output, errors = run_fresh(code)
        self.assertEqual(status, 0, errors)
        self.assertEqual(output.split(), ["True", "False", "1", "0", "0"])

    def test_the_collector_frees_a_window_that_its_view_calls_back(self):
        # The usual shape of a window: its view's callback is a method of
        # the window, a cycle through the view's callable slot. Classes of
        # both kinds (under Python 3 all are of one); the collector frees
        # each window with its view and engine.
        code = """
            import gc
            import Host, Scrivant, _RecordingEngine
            Host.CoInitialize()
            _RecordingEngine.register()

            class Window(object):
                def __init__(self):
                    self.view = Scrivant.Scrivant()
                    self.view.SetUpdateMaskCB(self.on_update)

                def on_update(self, *args):
                    pass

            def function(method):
                return getattr(method, "__func__", method)  # 2.7's unbound method

            class OldWindow:
                __init__ = function(Window.__init__)
                on_update = function(Window.on_update)

            alive = []
            for window in (Window, OldWindow):
                for _ in range(20):
                    window()
                gc.collect()
                alive.append(_RecordingEngine.live_engines())
            kept = Window()
            gc.collect()
            alive += [_RecordingEngine.live_engines(), kept.view.SetUpdateMaskCB(None)]
            print(" ".join(map(str, alive)))
            """
        status, output, errors = run_fresh(code)
        self.assertEqual(status, 0, errors)
        self.assertEqual(output.split(), ["0", "0", "1", "True"])


class DeletedObjectTest(unittest.TestCase):
    def test_every_pointer_object_of_a_deleted_object_is_refused(self):
        # Pointer objects that the delete did not go through: a second one
        # of ours, one that another module made, and ours for an object gone
        # whose address a newer object took. Run in a child, where a use of
        # freed memory can crash.
        code = """
            import json, Host, Scrivant, _BindingProbe as probe, _Host, _RecordingEngine, _Scrivant
            Host.CoInitialize()
            _RecordingEngine.register()
            seen = {}

            def outcome(call):
                try:
                    return call()
                except TypeError:
                    return "refused"

            holder = Scrivant.CHistogramDist()
            record, again = holder.m_pHisdist, holder.m_pHisdist
            held, foreign = holder.this, probe.another_pointer_object(holder.this)
            view = _Scrivant.new_Scrivant()
            other_view = probe.another_pointer_object(view)
            levels = Host.IntArray([1] * 256)
            other_levels = probe.another_pointer_object(levels.this)
            _Scrivant.delete_CHistogramDist(holder)
            _Scrivant.delete_Scrivant(view)
            _Host.delete_IntArray(levels.this)
            pixels = [1, 2, 3, 4]
            seen["record"] = outcome(lambda: Host.FillHistogram(again, pixels))
            seen["holder"] = outcome(lambda: _Scrivant.CHistogramDist_AddRef(foreign))
            seen["view"] = outcome(lambda: _Scrivant.Scrivant_AllocateBuffer(other_view))
            seen["delete again"] = [_Scrivant.delete_CHistogramDist(foreign),
                                    _Scrivant.delete_Scrivant(other_view),
                                    _Host.delete_IntArray(other_levels)]
            # A newer holder often takes the freed addresses: our own pointer
            # objects of the old record still tell it apart.
            newer = Scrivant.CHistogramDist()
            seen["old record"] = outcome(lambda: Host.FillHistogram(record, pixels))
            seen["newer"] = [outcome(lambda: Host.FillHistogram(newer.m_pHisdist, pixels)),
                             newer.AddRef()]
            print(json.dumps(seen))
            """
        status, output, errors = run_fresh(code)
        self.assertEqual(status, 0, errors)
        self.assertEqual(json.loads(output), {
            "record": "refused", "holder": "refused", "view": "refused",
            "delete again": [None, None, None], "old record": "refused", "newer": [None, 2]})


if __name__ == "__main__":
    unittest.main()
