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
  if(ARG_PROXY)
    get_filename_component(proxy_name "${ARG_PROXY}" NAME)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different
              "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_PROXY}" "${SCRIVANT_PYTHON_DIR}/${proxy_name}")
  endif()
endfunction()
