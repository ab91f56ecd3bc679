// The int arrays that Host.IntArray makes, each with its lifetime, so that
// every pointer object of ours for one tells once it is gone, and a delete
// through any pointer object frees only an array that is still there.
#pragma once

#include <cstddef>

#include "lifetime/lifetime.h"

namespace int_arrays {

// A new array of count ints (at least one), listed with a lifetime that
// holds one reference for the caller; null when no memory is left.
int *New(std::size_t count, binding::Lifetime **lifetime);
// Frees values when it is a listed array; anything else is left alone.
void Delete(int *values);

}  // namespace int_arrays
