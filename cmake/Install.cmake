# make install: everything under CMAKE_INSTALL_PREFIX (DESTDIR honoured) in
# one folder laid out as the build tree, the programs named in bin/:
#   PREFIX/lib/scrivant/python/   _Scrivant.so and _Host.so with their proxy
#                                 modules Scrivant.py and Host.py
#   PREFIX/lib/scrivant/lib/      libwinplatform.so (the Windows stand-ins),
#                                 libadvapi32.so (event tracing over LTTng),
#                                 libdrawengine.so (the draw engine)
#   PREFIX/lib/scrivant/bin/      reg and scrivant-doctor
#   PREFIX/bin/scrivant-reg, PREFIX/bin/scrivant-doctor   links to those
# and the installed engine registered for PREFIX in the system registry file,
# DESTDIR/etc/scrivant/registry.reg, by the installed reg tool. Every rule is
# of the component "scrivant", so an install of that component alone writes
# install_manifest_scrivant.txt and leaves make install's manifest as it is.
set(SCRIVANT_INSTALL_ROOT "lib/scrivant")
set(SCRIVANT_INSTALL_LIB "${SCRIVANT_INSTALL_ROOT}/lib")
set(SCRIVANT_INSTALL_PYTHON "${SCRIVANT_INSTALL_ROOT}/python")
set(SCRIVANT_INSTALL_BIN "${SCRIVANT_INSTALL_ROOT}/bin")

install(TARGETS winplatform advapi32 drawengine LIBRARY DESTINATION "${SCRIVANT_INSTALL_LIB}"
        COMPONENT scrivant)
set_target_properties(winplatform advapi32 drawengine PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS _Scrivant _Host LIBRARY DESTINATION "${SCRIVANT_INSTALL_PYTHON}"
        COMPONENT scrivant)
set_target_properties(_Scrivant _Host PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
install(FILES "${SCRIVANT_PYTHON_DIR}/Scrivant.py" "${PROJECT_SOURCE_DIR}/host/Host.py"
        DESTINATION "${SCRIVANT_INSTALL_PYTHON}" COMPONENT scrivant)
install(TARGETS reg scrivant-doctor RUNTIME DESTINATION "${SCRIVANT_INSTALL_BIN}"
        COMPONENT scrivant)
set_target_properties(reg scrivant-doctor PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")

# The links of bin/, made in the build tree and installed as links.
set(_links "${PROJECT_BINARY_DIR}/install-links")
file(MAKE_DIRECTORY "${_links}")
file(CREATE_LINK "../${SCRIVANT_INSTALL_BIN}/reg" "${_links}/scrivant-reg" SYMBOLIC)
file(CREATE_LINK "../${SCRIVANT_INSTALL_BIN}/scrivant-doctor" "${_links}/scrivant-doctor" SYMBOLIC)
install(FILES "${_links}/scrivant-reg" "${_links}/scrivant-doctor" DESTINATION bin
        COMPONENT scrivant)

install(CODE [[
  set(registry "$ENV{DESTDIR}/etc/scrivant/registry.reg")
  set(engine "${CMAKE_INSTALL_PREFIX}/lib/scrivant/lib/libdrawengine.so")
  get_filename_component(folder "${registry}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  message(STATUS "Registering: ${engine} in ${registry}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "SCRIVANT_REGISTRY_FILE=${registry}"
            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/scrivant/bin/reg" add
            "HKCR\\CLSID\\{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}\\InprocServer32"
            /ve /d "${engine}" /f
    RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    message(FATAL_ERROR "reg could not register the engine in ${registry}")
  endif()
]] COMPONENT scrivant)
