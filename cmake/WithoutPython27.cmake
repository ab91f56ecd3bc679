# Without Python 2.7 every target that reaches the python27 target (the 2.7
# modules, the libraries built for them, the programs and benchmarks that
# embed 2.7) is left out of the build; the directories of the 2.7 tests add
# none. Included at the end of the top-level CMakeLists.txt, after
# cmake/Python3Modules.cmake, whose _py3_reaches_python27 it uses.
if(SCRIVANT_PYTHON27_FOUND)
  return()
endif()
if(NOT SCRIVANT_PYTHON3_FOUND)
  message(FATAL_ERROR "Neither Python 2.7 nor Python 3 was found: there is nothing to build the "
    "modules for. Install python3-dev (scripts/install-deps.sh does) or set PYTHON3.")
endif()

function(_without27_exclude directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(kind ${target} TYPE)
    if(NOT kind STREQUAL "INTERFACE_LIBRARY" AND NOT target MATCHES "_py3$")
      _py3_reaches_python27(${target} reaches)
      if(reaches)
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
      endif()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _without27_exclude("${subdirectory}")
  endforeach()
endfunction()
_without27_exclude("${PROJECT_SOURCE_DIR}")
