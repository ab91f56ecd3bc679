# make install: the modules, the libraries and the reg tool under
# CMAKE_INSTALL_PREFIX (DESTDIR honoured), laid out as in the build tree:
#   PREFIX/lib/scrivant/python/   _Scrivant, _Host and their proxy modules
#   PREFIX/lib/scrivant/lib/      libwinplatform, libadvapi32, libdrawengine
#   PREFIX/bin/reg
# and the installed engine registered in the system registry file,
# DESTDIR/etc/scrivant/registry.reg, by the installed reg tool.
set(SCRIVANT_INSTALL_LIB "lib/scrivant/lib")
set(SCRIVANT_INSTALL_PYTHON "lib/scrivant/python")

install(TARGETS winplatform advapi32 drawengine LIBRARY DESTINATION "${SCRIVANT_INSTALL_LIB}")
set_target_properties(winplatform advapi32 drawengine PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS _Scrivant _Host LIBRARY DESTINATION "${SCRIVANT_INSTALL_PYTHON}")
set_target_properties(_Scrivant _Host PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
install(FILES "${PROJECT_SOURCE_DIR}/binding/Scrivant.py" "${PROJECT_SOURCE_DIR}/host/Host.py"
        DESTINATION "${SCRIVANT_INSTALL_PYTHON}")
install(TARGETS reg RUNTIME DESTINATION bin)
set_target_properties(reg PROPERTIES INSTALL_RPATH "$ORIGIN/../${SCRIVANT_INSTALL_LIB}")

install(CODE [[
  set(registry "$ENV{DESTDIR}/etc/scrivant/registry.reg")
  set(engine "${CMAKE_INSTALL_PREFIX}/lib/scrivant/lib/libdrawengine.so")
  get_filename_component(folder "${registry}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  message(STATUS "Registering: ${engine} in ${registry}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "SCRIVANT_REGISTRY_FILE=${registry}"
            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/reg" add
            "HKCR\\CLSID\\{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}\\InprocServer32"
            /ve /d "${engine}" /f
    RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    message(FATAL_ERROR "reg could not register the engine in ${registry}")
  endif()
]])
