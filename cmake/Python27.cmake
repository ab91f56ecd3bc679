# Finds the CPython 2.7 interpreter with its shared libpython and defines the
# interface target `python27` (headers and library) and the variables
# PYTHON27_EXECUTABLE and SCRIVANT_PYTHON27_FOUND. Looks, in order, at the
# PYTHON2 setting (a cache variable or the environment: the interpreter or
# its bin folder), at a working python2.7-config on PATH, and at the bin
# folder of pyenv's 2.7.18. Never falls back to Python 3: without a 2.7 the
# target is empty, the 2.7 modules and their tests are left out of the build
# (cmake/WithoutPython27.cmake) and the Python 3 build goes on alone.

function(_py27_try_config config out)
  if(config AND EXISTS "${config}")
    execute_process(COMMAND "${config}" --prefix
      RESULT_VARIABLE rc OUTPUT_VARIABLE prefix ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(rc EQUAL 0 AND EXISTS "${prefix}/bin/python2.7")
      set(${out} "${config}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

set(_py27_config "")
set(_py27_missing "")
set(PYTHON2 "$ENV{PYTHON2}" CACHE STRING "Python 2.7 interpreter or its bin folder")
if(PYTHON2)
  if(IS_DIRECTORY "${PYTHON2}")
    _py27_try_config("${PYTHON2}/python2.7-config" _py27_config)
  else()
    _py27_try_config("${PYTHON2}-config" _py27_config)
  endif()
  if(NOT _py27_config)
    set(_py27_missing "PYTHON2 is set to '${PYTHON2}', but no working python2.7-config belongs to it.")
  endif()
endif()
if(NOT _py27_config AND NOT _py27_missing)
  find_program(_py27_on_path python2.7-config NO_CACHE)
  _py27_try_config("${_py27_on_path}" _py27_config)
endif()
if(NOT _py27_config AND NOT _py27_missing)
  execute_process(COMMAND pyenv prefix 2.7.18
    RESULT_VARIABLE rc OUTPUT_VARIABLE pyenv_prefix ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc EQUAL 0)
    _py27_try_config("${pyenv_prefix}/bin/python2.7-config" _py27_config)
  endif()
endif()
if(NOT _py27_config AND NOT _py27_missing)
  set(_py27_missing "Python 2.7 was not found.")
endif()
if(_py27_config)
  execute_process(COMMAND "${_py27_config}" --prefix
    OUTPUT_VARIABLE _py27_prefix OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${_py27_prefix}/include/python2.7/Python.h")
    set(_py27_missing "Python 2.7 at ${_py27_prefix} has no headers (Python.h).")
  endif()
  # The shared library only: a static libpython cannot go into the modules.
  # Searched on every configure, not kept in the cache, so that a new PYTHON2
  # setting brings its own library.
  find_library(_py27_library NAMES libpython2.7.so PATHS "${_py27_prefix}/lib" NO_DEFAULT_PATH
    NO_CACHE)
  if(NOT _py27_missing AND NOT _py27_library)
    set(_py27_missing "Python 2.7 at ${_py27_prefix} has no shared libpython2.7.so.")
  endif()
endif()

add_library(python27 INTERFACE)
if(_py27_missing)
  set(SCRIVANT_PYTHON27_FOUND OFF)
  # scripts/configure.sh configures again once a 2.7 is there.
  set(SCRIVANT_PYTHON27_SKIPPED ON CACHE INTERNAL "")
  unset(PYTHON27_EXECUTABLE CACHE)
  message(WARNING "${_py27_missing} The 2.7 modules and their tests are skipped; the "
    "Python 3 build goes on alone. To build them too, install CPython 2.7.18 built with "
    "--enable-shared (for example `pyenv install 2.7.18` with "
    "PYTHON_CONFIGURE_OPTS=--enable-shared), or set PYTHON2 to its interpreter. "
    "Python 3 cannot stand in for it.")
  return()
endif()
set(SCRIVANT_PYTHON27_FOUND ON)
set(SCRIVANT_PYTHON27_SKIPPED OFF CACHE INTERNAL "")

set(PYTHON27_EXECUTABLE "${_py27_prefix}/bin/python2.7" CACHE INTERNAL "")
set(PYTHON27_INCLUDE_DIR "${_py27_prefix}/include/python2.7" CACHE INTERNAL "")
set(PYTHON27_LIBRARY "${_py27_library}" CACHE INTERNAL "")
message(STATUS "Python 2.7: ${PYTHON27_EXECUTABLE}")

target_include_directories(python27 SYSTEM INTERFACE "${PYTHON27_INCLUDE_DIR}")
target_link_libraries(python27 INTERFACE "${PYTHON27_LIBRARY}")
# The 2.7 headers use the `register` keyword that C++17 removed.
target_compile_options(python27 INTERFACE -Wno-register)
get_filename_component(_py27_libdir "${PYTHON27_LIBRARY}" DIRECTORY)
set(PYTHON27_LIBRARY_DIR "${_py27_libdir}" CACHE INTERNAL "")
