# Finds the CPython 3 interpreter that the Python 3 modules are built for:
# the PYTHON3 setting (a cache variable or the environment: the interpreter),
# else Debian's /usr/bin/python3, else python3 on PATH. Defines the interface
# target `python3_headers` (the headers only: an extension module takes the
# interpreter's symbols from the process that loads it), `python3_embedded`
# (headers and libpython, for a program that runs the interpreter), the variables
# PYTHON3_EXECUTABLE and SCRIVANT_PYTHON3_FOUND. A missing Python 3 is not
# an error: the build then makes the 2.7 modules alone and says so once.

set(PYTHON3 "$ENV{PYTHON3}" CACHE STRING "Python 3 interpreter to build the Python 3 modules for")
set(SCRIVANT_PYTHON3_FOUND OFF)
# Set again below when found: an interpreter gone since the last configure
# leaves no name behind for scripts/run-demo.sh to run.
unset(PYTHON3_EXECUTABLE CACHE)
set(_py3_candidates "${PYTHON3}")
if(NOT PYTHON3)
  set(_py3_candidates /usr/bin/python3)
  find_program(_py3_on_path python3 NO_CACHE)
  list(APPEND _py3_candidates "${_py3_on_path}")
endif()
foreach(_py3 IN LISTS _py3_candidates)
  if(NOT _py3 OR NOT EXISTS "${_py3}")
    continue()
  endif()
  execute_process(COMMAND "${_py3}" -c
    "import sys, sysconfig; print(sys.version_info[0]); print('%d.%d' % sys.version_info[:2]); print(sysconfig.get_paths()['include']); print('%s/%s' % (sysconfig.get_config_var('LIBDIR'), sysconfig.get_config_var('LDLIBRARY')))"
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0)
    continue()
  endif()
  string(REPLACE "\n" ";" _out "${_out}")
  list(GET _out 0 _major)
  list(GET _out 1 _version)
  list(GET _out 2 _include)
  list(GET _out 3 _library)
  if(_major EQUAL 3 AND _version VERSION_GREATER_EQUAL 3.8 AND EXISTS "${_include}/Python.h")
    set(SCRIVANT_PYTHON3_FOUND ON)
    set(PYTHON3_EXECUTABLE "${_py3}" CACHE INTERNAL "")
    set(PYTHON3_VERSION "${_version}" CACHE INTERNAL "")
    set(PYTHON3_INCLUDE_DIR "${_include}" CACHE INTERNAL "")
    set(PYTHON3_LIBRARY "${_library}" CACHE INTERNAL "")
    break()
  endif()
endforeach()

# Where the Python 3 modules and their proxy modules land.
set(SCRIVANT_PYTHON3_DIR "${PROJECT_BINARY_DIR}/python3")
if(SCRIVANT_PYTHON3_FOUND)
  message(STATUS "Python 3: ${PYTHON3_EXECUTABLE} (${PYTHON3_VERSION})")
  add_library(python3_headers INTERFACE)
  target_include_directories(python3_headers SYSTEM INTERFACE "${PYTHON3_INCLUDE_DIR}")
  # For a program that runs the interpreter in itself.
  add_library(python3_embedded INTERFACE)
  target_link_libraries(python3_embedded INTERFACE python3_headers "${PYTHON3_LIBRARY}")
elseif(PYTHON3)
  message(FATAL_ERROR "PYTHON3 is set to '${PYTHON3}', which is no CPython 3.8 or later with its headers.")
else()
  message(STATUS "Python 3 was not found (install python3-dev or set PYTHON3): "
                 "the Python 3 modules are skipped.")
endif()
