# Builds every Python module of the tree (scrivant_python_module) a second
# time for Python 3, into the build tree's python3/ folder, from the same
# sources. Each library a module links that reaches the 2.7 interpreter is
# built again as <library>_py3 against Python 3's headers; the others
# (engine ids, platform, imaging without Python) are shared.
# Included at the end of the top-level CMakeLists.txt, when every target and
# every target_sources of the tree is known.

# Whether `target` reaches the python27 target through what it links.
function(_py3_reaches_python27 target out)
  set(${out} OFF PARENT_SCOPE)
  if(target STREQUAL "python27")
    set(${out} ON PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET "${target}")
    return()
  endif()
  get_target_property(kind ${target} TYPE)
  get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  if(NOT kind STREQUAL "INTERFACE_LIBRARY")
    get_target_property(own ${target} LINK_LIBRARIES)
    list(APPEND links ${own})
  endif()
  foreach(link IN LISTS links)
    if(link AND NOT link STREQUAL "${target}")
      _py3_reaches_python27("${link}" reaches)
      if(reaches)
        set(${out} ON PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

# The Python 3 counterpart of a linked item: python3_headers for python27, a
# twin for a library that reaches python27, the item itself otherwise.
function(_py3_counterpart item out)
  if(item STREQUAL "python27")
    set(${out} python3_headers PARENT_SCOPE)
    return()
  endif()
  _py3_reaches_python27("${item}" reaches)
  if(reaches)
    _py3_twin_library(${item})
    set(${out} ${item}_py3 PARENT_SCOPE)
  else()
    set(${out} "${item}" PARENT_SCOPE)
  endif()
endfunction()

function(_py3_counterparts items out)
  set(result "")
  foreach(item IN LISTS items)
    if(item)
      _py3_counterpart("${item}" counterpart)
      list(APPEND result "${counterpart}")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The sources of `target`, each as an absolute path.
function(_py3_sources target out)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(result "")
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE "${source}" AND NOT source MATCHES "^\\$<")
      set(source "${dir}/${source}")
    endif()
    list(APPEND result "${source}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Copies what `from` compiles with (and hands on to what links it) to `to`.
function(_py3_copy_build_settings from to)
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
          INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS
          INTERFACE_SYSTEM_INCLUDE_DIRECTORIES POSITION_INDEPENDENT_CODE
          CXX_VISIBILITY_PRESET C_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN)
    get_target_property(value ${from} ${property})
    if(NOT value STREQUAL "value-NOTFOUND")
      set_property(TARGET ${to} PROPERTY ${property} "${value}")
    endif()
  endforeach()
endfunction()

function(_py3_twin_library target)
  if(TARGET ${target}_py3)
    return()
  endif()
  get_target_property(kind ${target} TYPE)
  get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
  _py3_counterparts("${interface_links}" interface_links)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    add_library(${target}_py3 INTERFACE)
  else()
    _py3_sources(${target} sources)
    add_library(${target}_py3 STATIC ${sources})
    get_target_property(links ${target} LINK_LIBRARIES)
    _py3_counterparts("${links}" links)
    set_property(TARGET ${target}_py3 PROPERTY LINK_LIBRARIES "${links}")
  endif()
  _py3_copy_build_settings(${target} ${target}_py3)
  set_property(TARGET ${target}_py3 PROPERTY INTERFACE_LINK_LIBRARIES "${interface_links}")
endfunction()

# The Python 3 build of the module `name`, made by scrivant_python_module.
function(_py3_twin_module name)
  _py3_sources(${name} sources)
  add_library(${name}_py3 MODULE ${sources})
  # A module kept apart from python/ (the benchmarks') lands in a python3/
  # folder beside its 2.7 build.
  get_target_property(output ${name} LIBRARY_OUTPUT_DIRECTORY)
  if(output STREQUAL SCRIVANT_PYTHON_DIR)
    set(output "${SCRIVANT_PYTHON3_DIR}")
  else()
    set(output "${output}/python3")
  endif()
  file(RELATIVE_PATH to_lib "${output}" "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
  # Generated sources: the target that makes them runs first.
  get_target_property(generator ${name} SCRIVANT_SOURCE_GENERATOR)
  if(generator)
    add_dependencies(${name}_py3 ${generator})
  endif()
  set(map "${PROJECT_BINARY_DIR}/python3_maps/${name}.map")
  file(WRITE "${map}" "{ global: PyInit_${name}; local: *; };\n")
  set_target_properties(${name}_py3 PROPERTIES
    OUTPUT_NAME ${name} PREFIX "" SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${output}"
    BUILD_RPATH "$ORIGIN/${to_lib}")
  get_target_property(includes ${name} INCLUDE_DIRECTORIES)
  if(includes)
    set_property(TARGET ${name}_py3 PROPERTY INCLUDE_DIRECTORIES "${includes}")
  endif()
  # The interpreter's symbols come from the process that loads the module.
  target_link_options(${name}_py3 PRIVATE "-Wl,--version-script=${map}")
  get_target_property(links ${name} LINK_LIBRARIES)
  _py3_counterparts("${links}" links)
  target_link_libraries(${name}_py3 PRIVATE ${links})
  get_target_property(proxy ${name} SCRIVANT_PROXY_SOURCE)
  if(proxy)
    get_filename_component(proxy_name "${proxy}" NAME)
    set(proxy_copy "${SCRIVANT_PYTHON3_DIR}/${proxy_name}")
    add_custom_command(OUTPUT "${proxy_copy}"
      COMMAND ${CMAKE_COMMAND} -E copy "${proxy}" "${proxy_copy}"
      DEPENDS "${proxy}"
      COMMENT "Copying ${proxy_name} beside the Python 3 ${name}.so")
    add_custom_target(${name}_py3_proxy ALL DEPENDS "${proxy_copy}")
    add_dependencies(${name}_py3 ${name}_py3_proxy)
    # A proxy that the build writes is written before it is copied.
    if(TARGET ${name}_proxy)
      add_dependencies(${name}_py3_proxy ${name}_proxy)
    endif()
  endif()
endfunction()

# The modules made for Python 3: the two the application loads, the test
# modules of the Python suites and those of the call-cost benchmark (the
# SWIG ones when swig was found).
set(_py3_modules _Scrivant _Host _BindingProbe _RecordingEngine
    _CallFloor _NullEngine _ScrivantSwig _ScrivantSwigVarargs)
# The Python 3 build of a program that runs the interpreter in itself, beside
# the 2.7 one.
function(_py3_twin_program name)
  _py3_sources(${name} sources)
  add_executable(${name}_py3 ${sources})
  get_target_property(links ${name} LINK_LIBRARIES)
  _py3_counterparts("${links}" links)
  target_link_libraries(${name}_py3 PRIVATE ${links} python3_embedded)
  _py3_copy_build_settings(${name} ${name}_py3)
  get_target_property(output ${name} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT output)
    get_target_property(output ${name} BINARY_DIR)
  endif()
  set_target_properties(${name}_py3 PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${output}")
endfunction()

# The test programs that embed the interpreter (embedded_python_tests), each
# built again for Python 3; a test named <prefix>X under 2.7 is
# python3.<prefix>X, run with the options of the Python 3 tests (the
# sanitizer's, in the sanitizer build).
function(_py3_twin_embedded_tests)
  include(GoogleTest)
  if(PYTHON3_VERSION VERSION_GREATER_EQUAL 3.12)
    message(STATUS "tests: Python ${PYTHON3_VERSION} keeps no interpreter-wide lock holder "
                   "for the embedded tests to read; their Python 3 builds are skipped")
    return()
  endif()
  get_property(programs GLOBAL PROPERTY SCRIVANT_EMBEDDED_PYTHON_TESTS)
  foreach(program IN LISTS programs)
    _py3_twin_program(${program})
    get_target_property(prefix ${program} SCRIVANT_TEST_PREFIX)
    get_target_property(options ${program} SCRIVANT_PYTHON3_TEST_OPTIONS)
    set(properties "")
    if(options)
      set(properties PROPERTIES ENVIRONMENT_MODIFICATION "${options}")
    endif()
    gtest_discover_tests(${program}_py3 TEST_PREFIX "python3.${prefix}" DISCOVERY_TIMEOUT 30
      ${properties})
  endforeach()
endfunction()

if(SCRIVANT_PYTHON3_FOUND)
  foreach(_py3_module IN LISTS _py3_modules)
    if(TARGET ${_py3_module})
      _py3_twin_module(${_py3_module})
    endif()
  endforeach()
  if(NOT SCRIVANT_PYTHON27_FOUND)
    _py3_twin_program(scrivant-proxy-writer)
  endif()
  _py3_twin_embedded_tests()
endif()
