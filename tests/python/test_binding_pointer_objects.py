"""Pointer objects: their methods, their text, comparison, what collecting an
owning one does, and objects that only borrow the type's name."""
import json
import unittest

import Host
import _BindingProbe as probe
import _Scrivant
from scrivant_testing import run_fresh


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

    def test_a_chain_closed_into_a_ring_is_searched_once(self):
        # (links in the ring, the one that carries a wchar_t *)
        for length, wide_at in [(1, None), (2, None), (3, None), (4, 3), (5, None)]:
            links = [probe.static_wide_text() if i == wide_at else probe.static_text()
                     for i in range(length)]
            for link, following in zip(links, links[1:] + links[:1]):
                link.append(following)
            with self.assertRaises(TypeError):
                probe.describe_image(links[0])
            if wide_at is not None:
                self.assertEqual(probe.echo_wide_const(links[0]), (u"wide probe text", 0))
            for link in links:
                link.append(probe.static_text())  # breaks the reference cycle

    def test_text_names_type_and_address(self):
        pointer = probe.static_text()
        text = repr(pointer)
        self.assertIn("'char *'", text)
        self.assertNotIn("TCHAR", text)
        self.assertIn("%x" % int(pointer), text)
        self.assertEqual(str(pointer), text)
        self.assertEqual(type(pointer).__name__, "PySwigObject")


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

    def test_int_and_hex_give_the_address(self):
        image = Host.ImageBuffer(1, 1, 1)
        address = int(image.this)
        self.assertIn("%x" % address, repr(image.this))
        self.assertEqual(long(image.this), address)
        self.assertEqual(hex(image.this), hex(address))
        self.assertEqual(int(probe.same_image(image)), address)


class BorrowedNameTest(unittest.TestCase):
    def test_a_python_class_named_like_pointer_objects_is_refused(self):
        small = type("PySwigObject", (), {"__slots__": ()})()
        # As large as a pointer object, with fields that are no address or type record.
        large = type("PySwigObject", (), {"__slots__": ("ptr", "ty", "own", "next")})()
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
            print "engines alive:", _RecordingEngine.live_engines()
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
            print json.dumps({"expected": [address, text, False], "seen": seen, "caught": caught,
                              "alive": _RecordingEngine.live_engines()})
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


if __name__ == "__main__":
    unittest.main()
