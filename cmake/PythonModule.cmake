# scrivant_python_module(NAME SOURCES... [LIBS libs...] [PROXY file.py])
# Builds the Python 2.7 extension module NAME.so into the build tree's python/
# folder. The module exports nothing but its init function; PROXY, when given,
# is copied beside it.
function(scrivant_python_module name)
  cmake_parse_arguments(ARG "" "PROXY" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set(map "${CMAKE_CURRENT_BINARY_DIR}/${name}.map")
  file(WRITE "${map}" "{ global: init${name}; local: *; };\n")
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${SCRIVANT_PYTHON_DIR}"
    BUILD_RPATH "$ORIGIN/../lib")
  target_link_options(${name} PRIVATE "-Wl,--version-script=${map}" "-Wl,--no-undefined")
  target_link_libraries(${name} PRIVATE python27 ${ARG_LIBS})
  # Everything is hidden but the init function, which the interpreter looks up.
  target_compile_definitions(${name} PRIVATE
    [[PyMODINIT_FUNC=extern "C" __attribute__((visibility("default"))) void]])
  # cmake/Python3Modules.cmake builds each of these again for Python 3.
  set_property(GLOBAL APPEND PROPERTY SCRIVANT_PYTHON_MODULES ${name})
  if(ARG_PROXY)
    get_filename_component(proxy_name "${ARG_PROXY}" NAME)
    set(proxy_source "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_PROXY}")
    set_property(TARGET ${name} PROPERTY SCRIVANT_PROXY_SOURCE "${proxy_source}")
    set(proxy_copy "${SCRIVANT_PYTHON_DIR}/${proxy_name}")
    add_custom_command(OUTPUT "${proxy_copy}"
      COMMAND ${CMAKE_COMMAND} -E copy "${proxy_source}" "${proxy_copy}"
      DEPENDS "${proxy_source}"
      COMMENT "Copying ${proxy_name} beside ${name}.so")
    add_custom_target(${name}_proxy ALL DEPENDS "${proxy_copy}")
    add_dependencies(${name} ${name}_proxy)
  endif()
endfunction()
