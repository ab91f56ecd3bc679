# SCRIVANT_SANITIZE=ON builds everything of ours with AddressSanitizer and
# UndefinedBehaviorSanitizer (make sanitize uses it, in a build tree of its
# own). An undefined-behaviour report stops the process, so the test that met
# it fails. The tests' sanitizer settings are made in tests/sanitizer/.
option(SCRIVANT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(SCRIVANT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer
                      # GCC's flow analysis meets the sanitizers' checks with
                      # false alarms in the standard library's inline code.
                      -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
  # The interpreter is not instrumented: the Python tests preload this runtime.
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libasan.so
    OUTPUT_VARIABLE SCRIVANT_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${SCRIVANT_ASAN_RUNTIME}" OR NOT EXISTS "${SCRIVANT_ASAN_RUNTIME}")
    message(FATAL_ERROR "SCRIVANT_SANITIZE: ${CMAKE_CXX_COMPILER} has no libasan.so")
  endif()
  message(STATUS "Sanitizers: address, undefined (${SCRIVANT_ASAN_RUNTIME})")
  # What a test that runs the interpreter adds to its environment (the arena
  # library is built in tests/sanitizer/).
  set(SCRIVANT_PYTHON_TEST_ENVIRONMENT
      "LD_PRELOAD=${SCRIVANT_ASAN_RUNTIME}:$<TARGET_FILE:python_arena_roots>")
else()
  set(SCRIVANT_PYTHON_TEST_ENVIRONMENT "")
endif()
