// Call<F, Kinds...>: the wrapper of one native function or method. It unpacks
// exactly as many arguments as the kinds consume (a wrong count is the
// interpreter's TypeError naming the function), converts them in order,
// stopping at the first refusal, calls F with the parameters they supply
// (for a method, the first kind supplies the object) and converts F's
// result. Refusal messages number the method's parameters, the object first.
//
// Two optional hooks of a kind (arg_kind.h) run around the native call:
//   Outcome BeforeCall()  once every argument is converted, in order; a
//                         refusal stops the call as Load's would. A kind
//                         whose hook only looks again at what its Load found,
//                         changing nothing, declares it in the class it names
//                         `Rechecking`; such a hook of the last argument
//                         converted is left out, as nothing ran after its
//                         Load, unless another kind's hook acts
//   void AfterCall(result), or AfterCall() for a void function: once the
//                         native call has returned, before its result is
//                         converted
#pragma once

#include <Python.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "binding/arg_kind.h"
#include "binding/results.h"
#include "python_helpers/py_compat.h"

namespace binding {

// Raises the exception for an argument that `outcome` refused.
void RaiseRefusal(Outcome outcome, const char *function, int parameter, const char *typeName);

#if PY_MAJOR_VERSION >= 3
// Raises the interpreter's own TypeError for `count` arguments in `args`
// handed to `function`, which takes `expected` of them (a different count);
// answers null.
PyObject *RaiseArgumentCount(const char *function, PyObject *const *args, Py_ssize_t count,
                             Py_ssize_t expected);
#endif

// An argument of the call: an item of the argument tuple, or of the array
// that METH_FASTCALL hands over.
inline PyObject *ArgumentAt(PyObject *tuple, int index) { return PyTuple_GET_ITEM(tuple, index); }
inline PyObject *ArgumentAt(PyObject *const *array, int index) { return array[index]; }

// PyErr_Occurred, read inline under 2.7: the thread's pending exception
// type. Python 3's thread state is the interpreter's own (3.12 moved the
// field): there the call it is.
inline bool ErrorPending() {
#if SCRIVANT_PY3
  return PyErr_Occurred() != nullptr;
#else
  return PyThreadState_GET()->curexc_type != nullptr;
#endif
}

template <class Kind>
constexpr int kParamsOf = std::tuple_size_v<decltype(std::declval<const Kind &>().Params())>;

template <class Kind, class = void>
constexpr bool kHasPrototype = false;
template <class Kind>
constexpr bool kHasPrototype<Kind, std::void_t<decltype(Kind::kPrototype)>> = true;
template <class Kind, class = void>
constexpr bool kIsObject = false;
template <class Kind>
constexpr bool kIsObject<Kind, std::void_t<decltype(Kind::kIsObject)>> = Kind::kIsObject;

template <class Kind, class = void>
constexpr bool kHasBeforeCall = false;
template <class Kind>
constexpr bool kHasBeforeCall<Kind, std::void_t<decltype(&Kind::BeforeCall)>> = true;
// Whether the kind's BeforeCall is its Rechecking class's own: a kind that
// overrides it to act declares its own, of another class.
template <class Kind, class = void>
constexpr bool kRechecksOnly = false;
template <class Kind>
constexpr bool kRechecksOnly<Kind, std::void_t<typename Kind::Rechecking>> =
    std::is_same_v<decltype(&Kind::BeforeCall), Outcome (Kind::Rechecking::*)()>;

// A kind's part of a prototype: the type names of the native parameters it
// supplies (kTypeName, or kPrototype for a kind that supplies several);
// nothing for a default or the object a method is called on (kIsObject).
template <class Kind>
constexpr const char *PrototypePart() {
  if constexpr (Kind::kArgs == 0 || kIsObject<Kind>) {
    return "";
  } else if constexpr (kHasPrototype<Kind>) {
    return Kind::kPrototype;
  } else {
    return Kind::kTypeName;
  }
}

// The non-empty parts joined with commas: "char *,int,int".
std::string JoinPrototypeParts(std::initializer_list<const char *> parts);

template <auto F, class... Kinds>
class Call {
  static constexpr std::size_t kKinds = sizeof...(Kinds);
  using Indices = std::make_index_sequence<kKinds>;

  // Where each kind finds its Python argument.
  static constexpr std::array<int, kKinds + 1> kArgIndex = [] {
    std::array<int, kKinds + 1> index{};
    constexpr int args[] = {Kinds::kArgs..., 0};
    for (std::size_t i = 0; i < kKinds; ++i) index[i + 1] = index[i] + args[i];
    return index;
  }();
  // The last kind that converts a Python argument (kKinds for none), and
  // whether every hook only looks again: then that kind's hook is left out.
  static constexpr std::size_t kLastConverting = [] {
    std::size_t last = kKinds;
    constexpr int args[] = {Kinds::kArgs..., 0};
    for (std::size_t i = 0; i < kKinds; ++i) {
      if (args[i] > 0) last = i;
    }
    return last;
  }();
  static constexpr bool kHooksOnlyRecheck =
      ((!kHasBeforeCall<Kinds> || kRechecksOnly<Kinds>) && ...);
  // The number of each kind's (first) parameter in messages: the object is 1.
  static constexpr std::array<int, kKinds + 1> kParamNumber = [] {
    std::array<int, kKinds + 1> number{1};
    constexpr int params[] = {kParamsOf<Kinds>..., 0};
    for (std::size_t i = 0; i < kKinds; ++i) number[i + 1] = number[i] + params[i];
    return number;
  }();

 public:
  static constexpr Py_ssize_t kCount = kArgIndex[kKinds];

  // Inline into the function of its table row, which only guards it.
  [[gnu::always_inline]] static PyObject *Run(const char *function, PyObject *args) {
    std::array<PyObject *, kCount + 1> items;  // each set by Unpack when it succeeds
    if (!Unpack(function, args, items.data(), std::make_index_sequence<kCount>())) return nullptr;
    std::tuple<Kinds...> kinds;
    if (!LoadAll(function, items.data(), kinds, Indices())) return nullptr;
    if (!BeforeCallAll(function, kinds, Indices())) return nullptr;
    return Invoke(kinds, Indices());
  }

#if PY_MAJOR_VERSION >= 3
  // The same with the arguments as METH_FASTCALL hands them over; the count
  // is checked here.
  [[gnu::always_inline]] static PyObject *Run(const char *function, PyObject *const *args,
                                              Py_ssize_t count) {
    if (count != kCount) [[unlikely]] return RaiseArgumentCount(function, args, count, kCount);
    std::tuple<Kinds...> kinds;
    if (!LoadAll(function, args, kinds, Indices())) return nullptr;
    if (!BeforeCallAll(function, kinds, Indices())) return nullptr;
    return Invoke(kinds, Indices());
  }
#endif

  // The type names of the native parameters the arguments supply.
  static std::string ParameterTypes() { return JoinPrototypeParts({PrototypePart<Kinds>()...}); }

  // Whether every argument passes its kind's test; used to pick an overload.
  // args is a tuple of kCount items, or (Python 3) an array of them.
  template <class Args>
  static bool Matches(Args args) {
    return CheckAll(args, Indices());
  }

 private:
  // A tuple of the right size is read directly; any other goes through the
  // interpreter's unpacking, which raises its own TypeError for the count.
  template <std::size_t... I>
  static bool Unpack(const char *function, PyObject *args, PyObject **items,
                     std::index_sequence<I...>) {
    if (PyTuple_Check(args) && PyTuple_GET_SIZE(args) == kCount) {
      ((items[I] = PyTuple_GET_ITEM(args, I)), ...);
      return true;
    }
    return PyArg_UnpackTuple(args, function, kCount, kCount, &items[I]...) != 0;
  }

  template <std::size_t I, class Kind>
  static bool LoadOne(const char *function, PyObject *const *items, Kind &kind) {
    if constexpr (Kind::kArgs == 0) {
      return true;
    } else {
      const Outcome outcome = kind.Load(items[kArgIndex[I]]);
      if (outcome == Outcome::kAccepted) return true;
      RaiseRefusal(outcome, function, kParamNumber[I], Kind::kTypeName);
      return false;
    }
  }

  template <std::size_t... I>
  static bool LoadAll([[maybe_unused]] const char *function,
                      [[maybe_unused]] PyObject *const *items,
                      [[maybe_unused]] std::tuple<Kinds...> &kinds, std::index_sequence<I...>) {
    return (LoadOne<I>(function, items, std::get<I>(kinds)) && ...);
  }

  // Kinds without a hook get these (the int overloads are the better match).
  template <class Kind>
  static auto BeforeCallOf(Kind &kind, int) -> decltype(kind.BeforeCall()) {
    return kind.BeforeCall();
  }
  template <class Kind>
  static Outcome BeforeCallOf(Kind &, long) {
    return Outcome::kAccepted;
  }
  template <class Kind, class... Result>
  static auto AfterCallOf(Kind &kind, int, const Result &...result)
      -> decltype(kind.AfterCall(result...)) {
    kind.AfterCall(result...);
  }
  template <class Kind, class... Result>
  static void AfterCallOf(Kind &, long, const Result &...) {}

  template <std::size_t I, class Kind>
  static bool BeforeCallOne([[maybe_unused]] const char *function, [[maybe_unused]] Kind &kind) {
    if constexpr (I == kLastConverting && kHooksOnlyRecheck) {
      return true;
    } else {
      const Outcome outcome = BeforeCallOf(kind, 0);
      if (outcome == Outcome::kAccepted) return true;
      RaiseRefusal(outcome, function, kParamNumber[I], Kind::kTypeName);
      return false;
    }
  }

  template <std::size_t... I>
  static bool BeforeCallAll([[maybe_unused]] const char *function,
                            [[maybe_unused]] std::tuple<Kinds...> &kinds,
                            std::index_sequence<I...>) {
    return (BeforeCallOne<I>(function, std::get<I>(kinds)) && ...);
  }

  template <std::size_t I, class Kind, class Args>
  static bool CheckOne(Args args) {
    if constexpr (Kind::kArgs == 0) {
      return true;
    } else {
      const bool passes = Kind::Check(ArgumentAt(args, kArgIndex[I]));
      if (ErrorPending()) {
        PyErr_Clear();
        return false;
      }
      return passes;
    }
  }

  template <class Args, std::size_t... I>
  static bool CheckAll([[maybe_unused]] Args args, std::index_sequence<I...>) {
    return (CheckOne<I, Kinds>(args) && ...);
  }

  template <std::size_t... I>
  static PyObject *Invoke([[maybe_unused]] std::tuple<Kinds...> &kinds, std::index_sequence<I...>) {
    auto params = std::tuple_cat(std::get<I>(kinds).Params()...);
    auto call = [](auto &&...values) { return std::invoke(F, values...); };
    if constexpr (std::is_void_v<decltype(std::apply(call, params))>) {
      std::apply(call, params);
      (AfterCallOf(std::get<I>(kinds), 0), ...);
      Py_RETURN_NONE;
    } else {
      auto result = std::apply(call, params);
      (AfterCallOf(std::get<I>(kinds), 0, result), ...);
      return ToPython(result);
    }
  }
};

}  // namespace binding
