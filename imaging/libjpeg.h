// libjpeg's header, which uses FILE and size_t without declaring them: they
// are declared first.
#pragma once

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
