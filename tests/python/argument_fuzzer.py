"""Sends random arguments to every function of _Scrivant and _Host.

Run by test_argument_fuzzing in a child interpreter, so that a crash ends
only the child:

    python argument_fuzzer.py SEED CALLS ENGINE LOG

ENGINE is "recording" (the recording engine registered for the process) or
"registry" (whatever engine the registry file of the environment registers);
the child first prints whether a Scrivant got an engine ("engine: yes").
Before each call the child appends "index function(arguments)" to LOG, so
that the parent can name the call that crashed or hung. A call may raise
only the exceptions of ALLOWED, and may never return with an exception left
pending; each breach is printed as a "FAIL" line and the child exits with 1.

The functions and their argument counts are read from the modules. Before
the random calls, each function's arguments are learned: position by
position, the kinds of value that the binding accepts there (those whose
outcome differs from that of a plain object()), and for the overloaded
functions the forms named by their mismatch message. Random calls then mix
values of the learned kinds, edge values of those kinds and hostile values
of every kind, at the learned argument counts and around them. The whole
run, learning included, is CALLS calls and depends only on SEED.
"""
import array
import ctypes
import os
import random
import re
import sys
import types

import Host
import Scrivant
import _BindingProbe
import _Host
import _RecordingEngine
import _Scrivant
from scrivant_testing import argument_spec

try:
    unichr
except NameError:  # Python 3
    unichr = chr
# The type of text with code points: unicode on 2.7, str on 3; and of
# integers beyond a machine word: long on 2.7, int on 3.
TEXT = type(u"")
LONG = type(2 ** 64)

ALLOWED = (TypeError, OverflowError, NotImplementedError, ValueError, MemoryError)
# Each C module of the fuzz with the proxy module that registers its classes.
MODULES = [(_Scrivant, Scrivant), (_Host, Host)]

COUNT_MESSAGE = re.compile(r"expected (?:at least |at most )?(\d+) arguments?, got \d+")
REFUSAL_MESSAGE = re.compile(r"^in method '[^']*', argument \d+ of type '[^']*'$")
OVERLOAD_MESSAGE = "Wrong number of arguments for overloaded function"
PROTOTYPE = re.compile(r"^\s+\w+\((.*)\)$")
# The text of a pointer object to a plain array.
ARRAY_POINTER = re.compile(
    r"of type '(unsigned )?(char|short|int|long|long long|float|double|wchar_t) \*'")
# Text that never names a folder: saved files land in the child's own folder.
ALPHABET = bytearray(b"abcXYZ019 ._-\0\x7f\x80\xff")
WORDS = [b"graph", b"view", b"BGRA", b"GRAY", b"out.png", b""]


class FuzzError(Exception):
    """What the hostile values raise; it must never come out of a call."""


class Freed(object):
    """Marks a pointer object or proxy whose native object has been deleted."""


# ---------------------------------------------------------------------------
# Hostile values

class RaisingThis(object):
    """Its "this" raises while it is looked up."""

    @property
    def this(self):
        raise FuzzError("this raises")

    def __repr__(self):
        return "<RaisingThis>"


class RaisingGetattr(object):
    def __getattr__(self, name):
        raise FuzzError("no attribute %s" % name)

    def __repr__(self):
        return "<RaisingGetattr>"


class Carrier(object):
    """Holds something under "this": another carrier, itself, a wrong value."""

    def __init__(self, this):
        self.this = this

    def __repr__(self):
        return "<Carrier of %s>" % ("itself" if self.this is self else type(self.this).__name__)


class BadInt(int):
    def __int__(self):
        raise FuzzError("__int__")

    __index__ = __long__ = __int__


class BadFloat(float):
    def __float__(self):
        raise FuzzError("__float__")


class Numberish(object):
    """Not a number, but converts to one, or raises while it does."""

    def __init__(self, raises):
        self.raises = raises

    def __int__(self):
        if self.raises:
            raise FuzzError("__int__")
        return 7

    __index__ = __long__ = __int__

    def __float__(self):
        if self.raises:
            raise FuzzError("__float__")
        return 7.5

    def __repr__(self):
        return "<Numberish raises=%s>" % self.raises


class BadSequence(object):
    def __len__(self):
        raise FuzzError("__len__")

    def __getitem__(self, index):
        raise FuzzError("__getitem__")

    def __iter__(self):
        raise FuzzError("__iter__")

    def __repr__(self):
        return "<BadSequence>"


class LyingTuple(tuple):
    def __len__(self):
        return 1000

    def __getitem__(self, index):
        raise FuzzError("__getitem__")

    def __iter__(self):
        raise FuzzError("__iter__")


class BytesSubclass(bytes):
    pass


class TextSubclass(TEXT):
    pass


class OldStyle:
    pass


def raising_callable(*args):
    raise FuzzError("called")


# Heap types that borrow the pointer objects' type names (of 2.7 and 3).
BORROWED_NAMES = [type(name, (), {"__slots__": ()}) for name in ("PySwigObject", "SwigPyObject")]


class Mutating(object):
    """A number, or a carrier of a pointer object, whose conversion changes
    what the call was given beside it: it empties the lists and bytearrays
    among the other arguments and deletes their native objects, then gives
    5, or as its "this" the pointer object it carries."""

    def __init__(self, victims, deletes, pointer):
        self.victims, self.deletes, self.pointer = victims, deletes, pointer

    def mutate(self):
        for victim in self.victims:
            try:
                del victim[:]
            except BufferError:  # a bytearray whose buffer the call holds
                pass
        for destroy, this in self.deletes:
            destroy(this)
        self.victims, self.deletes = [], []

    def __int__(self):
        self.mutate()
        return 5

    __index__ = __long__ = __int__

    def __float__(self):
        self.mutate()
        return 5.0

    @property
    def this(self):
        self.mutate()
        return self.pointer

    def __repr__(self):
        return "<Mutating %d lists, %d objects>" % (len(self.victims), len(self.deletes))


def buffer_of(data, rng):
    """data as a buffer other than bytes, C-contiguous or not."""
    makers = [bytearray, memoryview, lambda d: memoryview(bytearray(d)),
              lambda d: array.array("B", bytearray(d)),
              strided_view, released_view, shaped_view, lambda d: array.array("i", [7] * 3)]
    return rng.choice(makers)(data)


def strided_view(data):
    """Every second byte of data, a buffer that is not contiguous; 2.7's
    views cannot step, and give the bytes after the first."""
    try:
        return memoryview(data)[::2]
    except NotImplementedError:
        return memoryview(data)[1:]


def shaped_view(data):
    """data as rows of two bytes (2.7's views keep their one dimension)."""
    view = memoryview(bytearray(data[:len(data) // 2 * 2]))
    cast = getattr(view, "cast", None)
    return cast("B", (len(view) // 2, 2)) if cast and len(view) else view


def released_view(data):
    """A memoryview whose buffer has been let go (2.7's views cannot be)."""
    view = memoryview(data)
    getattr(view, "release", lambda: None)()
    return view


EDGE_INTS = [0, 1, -1, 2, 255, 256, 65535, 65536, 2 ** 31 - 1, -2 ** 31, 2 ** 31, -2 ** 31 - 1,
             2 ** 32 - 1, 2 ** 32, 2 ** 32 + 8, 2 ** 63 - 1, -2 ** 63, 2 ** 63, 2 ** 64,
             sys.maxsize, -sys.maxsize - 1]
EDGE_LONGS = [LONG(value) for value in
              (0, 1, -1, 2 ** 31 - 1, 2 ** 31, 2 ** 64, -2 ** 100, 10 ** 400, -10 ** 400)]
EDGE_FLOATS = [0.0, -0.0, 0.5, -1.5, 3.4028234663852886e38, 3.4028235e38, 1e39, -1e39, 1e308,
               -1e308, 5e-324, float("nan"), float("inf"), float("-inf"), 2.0 ** 31, -2.0 ** 31]


class Values(object):
    """Random values, from one random.Random; the pools give native objects."""

    def __init__(self, rng, pools):
        self.rng = rng
        self.pools = pools

    # Values of a kind, mostly ordinary, sometimes at the edges.
    def small_int(self):
        return self.rng.randint(-3, 300)

    def int_value(self):
        r = self.rng.random()
        if r < 0.7:
            return self.small_int()
        if r < 0.95:
            return self.rng.choice(EDGE_INTS)
        return self.rng.randint(-2 ** 31, 2 ** 31)

    def float_value(self):
        r = self.rng.random()
        if r < 0.7:
            return self.rng.uniform(-500.0, 500.0)
        if r < 0.95:
            return self.rng.choice(EDGE_FLOATS)
        return self.rng.choice([self.rng.choice(EDGE_LONGS), BadFloat(2.5), Numberish(True)])

    def bool_value(self):
        return self.rng.choice([True, False, 0, 1, 7, -1])

    def text(self, length=None):
        """Bytes (the str of 2.7)."""
        if self.rng.random() < 0.3:
            return self.rng.choice(WORDS)
        if length is None:
            length = self.rng.choice([0, 1, 2, 7, 16, 64, 300])
        return bytes(bytearray(self.rng.choice(ALPHABET) for _ in range(length)))

    def buffer_value(self):
        return buffer_of(self.text(), self.rng)

    def unicode_text(self):
        """Text of code points, lone surrogates among them."""
        r = self.rng.random()
        if r < 0.3:
            return self.rng.choice(WORDS).decode("ascii")
        length = self.rng.choice([0, 1, 3, 16, 100])
        points = [0, 0x41, 0xe9, 0x7f, 0xfffd, 0xd800, 0xdfff, 0x10ffff, 0x1d11e, 0x2f]
        chars = []
        for _ in range(length):
            point = self.rng.choice(points)
            if point == 0x2f:  # never a folder separator
                point = 0x5f
            chars.append(unichr(point) if self.rng.random() < 0.5 else u"x")
        return u"".join(chars)

    def tuple_value(self, length=None):
        if length is None:
            length = self.rng.choice([0, 1, 2, 3, 4, 4, 4, 5, 8])
        return tuple(self.int_value() if self.rng.random() < 0.8 else self.scalar()
                     for _ in range(length))

    def list_value(self):
        count = self.rng.choice([0, 1, 2, 3, 10, 100])
        shape = self.rng.choice([2, 3, 3, 1, 4])
        if self.rng.random() < 0.02:
            # A long list: one item repeated, with a few odd ones among them.
            items = [self.tuple_value(shape)] * 100000
            for _ in range(3):
                items[self.rng.randrange(len(items))] = self.scalar()
            return items
        return [self.tuple_value(shape if self.rng.random() < 0.9 else None) for _ in range(count)]

    def scalar(self):
        return self.rng.choice([None, self.small_int(), self.float_value(), self.text(2),
                                self.unicode_text(), Numberish(False), BadInt(3)])

    def pointer(self, name):
        """A native object of class `name`: its proxy, its bare pointer
        object, a freed one, or one whose object has gone."""
        pool = self.pools.get(name)
        if pool is None:
            return None
        r = self.rng.random()
        if r < 0.1 or (pool.is_array(self.rng) and r < 0.6):
            return pool.freed(self.rng)
        if pool.is_array(self.rng):
            # A live array carries no length: a count beyond it, which the
            # functions cannot see, would be the caller's fault.
            return self.rng.choice([None, pool.bare()])
        item = pool.live(self.rng)
        return item if r < 0.6 else getattr(item, "this", item)

    def of_kind(self, kind):
        if kind.startswith("ptr:"):
            return self.pointer(kind[4:])
        return getattr(self, KINDS[kind])()

    def hostile(self):
        """Anything at all."""
        rng = self.rng
        choices = [
            lambda: None,
            lambda: rng.choice(EDGE_INTS),
            lambda: rng.choice(EDGE_LONGS),
            lambda: rng.choice(EDGE_FLOATS),
            lambda: rng.choice([True, False]),
            lambda: self.text(),
            lambda: rng.choice([b"\0", u"\0"]) * rng.choice([1, 7, 100]),
            lambda: BytesSubclass(self.text(4)),
            lambda: self.unicode_text(),
            lambda: TextSubclass(self.unicode_text()),
            lambda: self.buffer_value(),
            lambda: self.tuple_value(),
            lambda: [self.hostile_leaf() for _ in range(rng.choice([0, 1, 2, 4, 5]))],
            lambda: tuple(self.hostile_leaf() for _ in range(rng.choice([0, 1, 2, 3, 4]))),
            lambda: self.list_value(),
            lambda: LyingTuple((1, 2, 3, 4)),
            lambda: self.pointer(rng.choice(sorted(self.pools))),
            lambda: self.pools[rng.choice(sorted(self.pools))].freed(rng),
            lambda: self.pools[rng.choice(sorted(self.pools))].bare(),
            lambda: RaisingThis(),
            lambda: RaisingGetattr(),
            lambda: Carrier(self.hostile_leaf()),
            lambda: self.self_carrier(),
            lambda: rng.choice(BORROWED_NAMES)(),
            lambda: rng.choice([_BindingProbe.static_text, _BindingProbe.static_wide_text])(),
            lambda: BadInt(rng.choice([0, 1, 2 ** 31])),
            lambda: BadFloat(1.5),
            lambda: Numberish(rng.random() < 0.5),
            lambda: BadSequence(),
            lambda: rng.choice([Scrivant.Scrivant, Host.ImageBuffer, int, type, OldStyle,
                                OldStyle(), object, object()]),
            lambda: rng.choice([raising_callable, lambda *a: None, len]),
            lambda: rng.choice([b"x", u"x"]) * rng.choice([4096, 65536]),
        ]
        return rng.choice(choices)()

    def hostile_leaf(self):
        """A hostile value that holds no other (keeps nesting shallow)."""
        return self.rng.choice([None, self.rng.choice(EDGE_INTS), self.rng.choice(EDGE_FLOATS),
                                self.text(3), self.unicode_text(), RaisingThis(), BadInt(1),
                                Numberish(True), BadSequence(), self.tuple_value(2)])

    @staticmethod
    def self_carrier():
        carrier = Carrier(None)
        carrier.this = carrier
        return carrier


# The kinds of value learned per position, each with its maker in Values.
KINDS = {"int": "int_value", "float": "float_value", "bool": "bool_value", "bytes": "text",
         "unicode": "unicode_text", "buffer": "buffer_value", "tuple": "tuple_value",
         "list": "list_value",
         "none": "none_value", "callable": "callable_value"}
Values.none_value = lambda self: None
Values.callable_value = lambda self: self.rng.choice([lambda *a: None, raising_callable])
# What learning tries at a position: one plain value of each kind.
PLAIN = {"int": lambda v: 3, "float": lambda v: 2.5, "bool": lambda v: True,
         "bytes": lambda v: b"text", "unicode": lambda v: u"text",
         "buffer": lambda v: bytearray(b"text"), "tuple": lambda v: (1, 2, 3, 4),
         "list": lambda v: [(1, 2, 3), (4, 5, 6)], "none": lambda v: None,
         "callable": lambda v: (lambda *a: None)}


# ---------------------------------------------------------------------------
# Native objects

class Pool(object):
    """Live, freed and bare instances of one proxy class."""

    SIZE = 6

    def __init__(self, cls, destroy):
        self.cls = cls
        self.destroy = destroy
        self.items = []
        self.freed_items = []
        self.array = None

    def is_array(self, rng):
        """Whether the class wraps a plain array (an int * or the like)
        rather than an object."""
        if self.array is None:
            this = self.live(rng).this
            self.array = bool(ARRAY_POINTER.search(repr(this)))
        return self.array

    def make(self, rng):
        Host.CoInitialize()  # a fuzzed CoUninitialize may have left the apartment
        argspec = argument_spec(self.cls.__init__)
        needed = len(argspec.args) - 1 - len(argspec.defaults or ())
        item = None
        # The constructor's arguments are small sizes, or values of one kind.
        for make_argument in CONSTRUCTOR_ARGUMENTS:
            try:
                item = self.cls(*[make_argument(rng) for _ in range(needed)])
                break
            except ALLOWED:
                continue
        if item is None:
            raise RuntimeError("no arguments tried make a %s" % self.cls.__name__)
        prepare = PREPARE.get(self.cls.__name__)
        if prepare is not None and rng.random() < 0.5:
            prepare(item, rng)
        return item

    def live(self, rng):
        # Fuzzed deletes and releases free pool objects too: a pointer
        # object whose native object went has the address 0.
        gone = [item for item in self.items if int(item.this) == 0]
        if gone:
            self.items = [item for item in self.items if int(item.this) != 0]
            self.freed_items = (self.freed_items + gone)[-self.SIZE:]
        if len(self.items) < self.SIZE or rng.random() < 0.05:
            item = self.make(rng)
            if len(self.items) >= self.SIZE:
                self.items.pop(rng.randrange(len(self.items)))
            self.items.append(item)
            return item
        return rng.choice(self.items)

    def freed(self, rng):
        """A proxy or pointer object whose native object was deleted."""
        if not self.freed_items or (len(self.freed_items) < self.SIZE and rng.random() < 0.2):
            item = self.make(rng)
            this = item.this
            self.destroy(this)
            self.freed_items.append(rng.choice([item, this]))
        return rng.choice(self.freed_items)

    def bare(self):
        """A proxy made without its constructor: no native object."""
        return self.cls.__new__(self.cls)


def prepare_view(view, rng):
    """Gives a Scrivant a photo and its overlay layer, so that drawing calls
    reach further than the engine's first check."""
    width, height = rng.randint(1, 16), rng.randint(1, 16)
    view.InitBuffer(b"\x80" * (width * height * 4), width, height)
    view.AllocateBuffer()


# What the proxy constructors are given, tried in turn.
CONSTRUCTOR_ARGUMENTS = [
    lambda rng: rng.randint(1, 8),
    lambda rng: [rng.randint(0, 300) for _ in range(256)],  # as many as a histogram's bins
    lambda rng: b"text",
    lambda rng: u"text",
    lambda rng: (1, 2, 3, 4),
]

# What half of the objects of a class get done to them once made.
PREPARE = {"Scrivant": prepare_view}


def proxy_classes():
    """{class name: (proxy class, its delete function)} of every module."""
    classes = {}
    for module, proxies in MODULES:
        for name, cls in sorted(vars(proxies).items()):
            destroy = getattr(cls, "__swig_destroy__", None)
            if isinstance(cls, type) and destroy is not None:
                classes[name] = (cls, destroy)
    return classes


def register_proxies():
    """Registers every proxy class again, as importing its module did."""
    for module, proxies in MODULES:
        for name, cls in list(vars(proxies).items()):
            register = getattr(module, name + "_swigregister", None)
            if isinstance(cls, type) and register is not None:
                register(cls)


# ---------------------------------------------------------------------------
# Calls

class Outcome(object):
    """How one call ended: "ok", an allowed exception (with its text), or a
    breach of the rules (with its text)."""

    def __init__(self, kind, text=""):
        self.kind = kind
        self.text = text

    def key(self):
        return (self.kind, self.text)


class MiscountedTuple(tuple):
    """An argument tuple whose len() is off by its `shift`: a wrapper reads
    its items by the tuple's own size."""
    shift = 0

    def __len__(self):
        return tuple.__len__(self) + self.shift


# function(*args) with args itself, not a copy, as the argument tuple: what
# apply() of 2.7 does, which 3 lacks.
call_with_tuple = ctypes.pythonapi.PyObject_Call
call_with_tuple.restype = ctypes.py_object
call_with_tuple.argtypes = [ctypes.py_object, ctypes.py_object, ctypes.c_void_p]


def miscounted(args, shift):
    result = MiscountedTuple(args)
    result.shift = shift
    return result


class Runner(object):
    def __init__(self, calls, log, recording):
        self.budget = calls
        self.done = 0
        self.log = log
        self.recording = recording
        self.failures = []

    def spent(self):
        return self.done >= self.budget

    def call(self, name, function, args, shift=0, keywords=None):
        """Calls function(*args, **keywords); with a shift, through an
        argument tuple whose len() is off by it (and no keywords)."""
        index = self.done
        self.done += 1
        counted = (" counted %+d" % shift if shift else "") + (
            " keywords %s" % ", ".join(sorted(keywords)) if keywords is not None else "")
        line = "%d %s(%s)%s\n" % (index, name, describe(args), counted)
        os.write(self.log, line.encode("utf-8", "backslashreplace") if TEXT is str else line)
        try:
            if shift:
                _RecordingEngine.call_checked(call_with_tuple, function, miscounted(args, shift),
                                              None)
            else:
                _RecordingEngine.call_checked(function, *args, **(keywords or {}))
            outcome = Outcome("ok")
        except ALLOWED as error:
            if type(error) in ALLOWED:
                outcome = Outcome(type(error).__name__, str(error))
            else:
                outcome = Outcome("breach", "%s: %s" % (type(error).__name__, error))
        except BaseException as error:  # anything else breaks the rules
            outcome = Outcome("breach", "%s: %s" % (type(error).__name__, error))
        if name.endswith("swigregister"):
            register_proxies()
        if self.recording and index % 200 == 0:
            _RecordingEngine.take_calls()
        if outcome.kind == "breach":
            self.failures.append("call #%d %s(%s)%s: %s" % (index, name, describe(args),
                                                             counted, outcome.text))
        return outcome


def describe(args):
    parts = []
    for arg in args:
        try:
            text = repr(arg)
        except Exception as error:  # a hostile value may refuse its text
            text = "<%s, repr raises %s>" % (type(arg).__name__, type(error).__name__)
        if len(text) > 80:
            text = text[:60] + "...(%d characters)" % len(text)
        parts.append(text)
    return ", ".join(parts)


class Function(object):
    """One function of a module, with what was learned of its arguments."""

    def __init__(self, name, function):
        self.name = name
        self.function = function
        # {argument count: [set of kinds, or None for any value, per position]}
        self.forms = {}


def nominal_counts(runner, fn, sentinel):
    """The argument counts that fn accepts, from its count error message, or
    for an overloaded function the prototypes of its mismatch message."""
    outcome = runner.call(fn.name, fn.function, (sentinel,) * 12)
    match = COUNT_MESSAGE.search(outcome.text)
    if outcome.kind == "TypeError" and match:
        return {int(match.group(1)): None}
    if outcome.kind == "NotImplementedError" and OVERLOAD_MESSAGE in outcome.text:
        forms = {}
        for line in outcome.text.splitlines():
            prototype = PROTOTYPE.match(line)
            if prototype:
                params = [p.strip() for p in prototype.group(1).split(",") if p.strip()]
                for count, kinds in prototype_forms(params):
                    forms.setdefault(count, kinds)
        return forms
    return {count: None for count in range(0, 6)}


def prototype_forms(params):
    """The Python forms a C prototype may stand for: self first, and a char *
    followed by an int may be one string with its length."""
    def kind_of(param):
        if param == "int":
            return {"int", "bool"}
        if param in ("double", "float"):
            return {"float", "int"}
        if param == "bool":
            return {"bool", "int"}
        if param == "char *":
            return {"bytes", "unicode", "buffer", "none"}
        if param == "PyObject *":
            return None
        pointee = param.rstrip(" *")
        return {"ptr:" + POINTEES.get(pointee, pointee), "none"}

    plain = [{"ptr:Scrivant"}] + [kind_of(p) for p in params]
    yield len(plain), plain
    for i in range(len(params) - 1):
        if params[i] == "char *" and params[i + 1] == "int":
            merged = [{"ptr:Scrivant"}] + [kind_of(p) for p in params[:i + 1] + params[i + 2:]]
            yield len(merged), merged


# The names of the keyword arguments given, which every function refuses.
KEYWORD_NAMES = ["self", "data", "width", "x"]

# Pointer types named in prototypes whose proxy class has another name.
POINTEES = {"IImageBuffer": "ImageBuffer"}


def learn(runner, fn, values, pools, sentinel):
    """Fills fn.forms: for each nominal count, the kinds accepted per position."""
    candidates = sorted(KINDS) + ["ptr:" + name for name in sorted(pools)]
    for count, kinds in sorted(nominal_counts(runner, fn, sentinel).items()):
        if kinds is not None:
            plain = [plain_value(plain_kind(k), values) for k in kinds]
            if runner.call(fn.name, fn.function, tuple(plain)).kind != "NotImplementedError":
                fn.forms[count] = kinds
            continue
        accepted = []
        prefix = []
        for position in range(count):
            if runner.spent():
                return
            rest = (sentinel,) * (count - position - 1)
            base = runner.call(fn.name, fn.function, tuple(prefix) + (sentinel,) + rest).key()
            passing = set()
            for kind in candidates:
                value = plain_value(kind, values)
                if runner.call(fn.name, fn.function, tuple(prefix) + (value,) + rest).key() != base:
                    passing.add(kind)
                elif rest and base[0] == "TypeError" and not REFUSAL_MESSAGE.match(base[1]):
                    # A refusal that names no argument ("Unicode string
                    # expected") may come from a later one: fill those too.
                    same = (value,) + tuple(plain_value(kind, values) for _ in rest)
                    if runner.call(fn.name, fn.function, tuple(prefix) + same).key() != base:
                        passing.add(kind)
            accepted.append(passing or None)
            prefix.append(plain_value(sorted(passing)[0], values) if passing else sentinel)
        fn.forms[count] = accepted


def plain_kind(kinds):
    """The kind tried for a prototype's parameter: None where it may be."""
    return "none" if not kinds or "none" in kinds else sorted(kinds)[0]


def plain_value(kind, values):
    if kind.startswith("ptr:"):
        pool = values.pools.get(kind[4:])
        return pool.live(values.rng) if pool else None
    return PLAIN[kind](values)


def random_call(runner, fn, values):
    rng = values.rng
    counts = sorted(fn.forms) or [0]
    count = rng.choice(counts)
    if rng.random() < 0.1:
        count = max(0, count + rng.choice([-2, -1, 1, 2]))
    form = fn.forms.get(count, [None] * count)
    args = []
    for kinds in form:
        r = rng.random()
        if kinds and r < 0.85:
            args.append(values.of_kind(rng.choice(sorted(kinds))))
        elif kinds is None and r < 0.6:
            # Objects passed through are mostly tuples and lists.
            kind = rng.choice(["tuple", "tuple", "tuple", "list", "list"] + sorted(KINDS))
            args.append(values.of_kind(kind))
        else:
            args.append(values.hostile())
    if args and rng.random() < 0.2:
        plant_mutating(args, values)
    shift = rng.choice([-3, -1, 1, 6]) if rng.random() < 0.05 else 0
    keywords = None
    # One or two keyword arguments, which every function refuses, or an
    # empty dict of them, which changes nothing.
    if not shift and rng.random() < 0.03:
        keywords = {rng.choice(KEYWORD_NAMES): values.hostile() for _ in range(rng.randint(0, 2))}
    runner.call(fn.name, fn.function, tuple(args), shift, keywords)


def plant_mutating(args, values):
    """Puts a Mutating, aimed at the other arguments, in the place of one
    argument or of one of the first items of a list argument; in a tuple
    there, among its items."""
    rng = values.rng
    victims = [arg for arg in args if type(arg) in (list, bytearray)]
    deletes = [(pool.destroy, item.this) for pool in values.pools.values()
               for item in pool.items for arg in args if arg is item or arg is item.this]
    # As a carrier, of one of the objects it deletes or of any other.
    pointer = rng.choice([this for _, this in deletes] +
                         [values.pointer(rng.choice(sorted(values.pools)))])
    mutating = Mutating(victims, deletes, pointer)
    # Mostly inside the tuples and lists, whose numbers the call converts.
    inside = [(args, index) for index, arg in enumerate(args) if type(arg) is tuple and arg]
    inside += [(items, index) for items in victims if type(items) is list
               for index in range(min(len(items), 3))]
    if not inside or rng.random() < 0.2:
        inside = [(args, index) for index in range(len(args))]
    container, index = rng.choice(inside)
    item = container[index]
    if type(item) is tuple and item:
        at = rng.randrange(len(item))
        container[index] = item[:at] + (mutating,) + item[at + 1:]
    else:
        container[index] = mutating


def functions():
    found = []
    for module, _ in MODULES:
        for name, function in sorted(vars(module).items()):
            if isinstance(function, types.BuiltinFunctionType):
                found.append(Function("%s.%s" % (module.__name__, name), function))
    return found


def main(argv):
    seed, calls, engine, log_path = int(argv[1]), int(argv[2]), argv[3], argv[4]
    rng = random.Random(seed)
    Host.CoInitialize()
    if engine == "recording":
        _RecordingEngine.reset()
        _RecordingEngine.register()
    # E_FAIL from a fresh object's first call: it has no engine.
    print("engine: %s" % ("no" if Scrivant.Scrivant().ReleaseBuffer() == -2147467259 else "yes"))
    pools = {name: Pool(cls, destroy) for name, (cls, destroy) in proxy_classes().items()}
    values = Values(rng, pools)
    log = os.open(log_path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
    runner = Runner(calls, log, engine == "recording")
    sentinel = object()
    table = functions()
    for fn in table:
        learn(runner, fn, values, pools, sentinel)
    learned = sum(len(fn.forms) for fn in table)
    while not runner.spent():
        random_call(runner, rng.choice(table), values)
    os.write(log, b"done\n")
    print("%d functions, %d forms learned, %d calls" % (len(table), learned, runner.done))
    for failure in runner.failures[:20]:
        print("FAIL " + failure)
    sys.stdout.flush()
    return 1 if runner.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
