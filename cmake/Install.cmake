# make install: everything under CMAKE_INSTALL_PREFIX (DESTDIR honoured) in
# one folder laid out as the build tree, the programs named in bin/:
#   PREFIX/lib/scrivant/python/   _Scrivant.so and _Host.so with their proxy
#                                 modules Scrivant.py and Host.py (Python 2.7)
#   PREFIX/lib/scrivant/lib/      libwinplatform.so (the Windows stand-ins),
#                                 libadvapi32.so (event tracing over LTTng),
#                                 libdrawengine.so (the draw engine)
#   PREFIX/lib/scrivant/bin/      reg and scrivant-doctor
#   PREFIX/bin/scrivant-reg, PREFIX/bin/scrivant-doctor   links to those
#   PREFIX/lib/python3.X/dist-packages/ (site-packages for an interpreter
#                                 that is not Debian's)   the Python 3 modules
#                                 and their proxy modules
# and the installed engine registered for PREFIX in the system registry file,
# DESTDIR/etc/scrivant/registry.reg, by the installed reg tool. Every rule is
# of the component "scrivant", so an install of that component alone writes
# install_manifest_scrivant.txt and leaves make install's manifest as it is.
# Included after cmake/Python3Modules.cmake, which makes the Python 3 targets.
set(SCRIVANT_INSTALL_ROOT "lib/scrivant")
set(SCRIVANT_INSTALL_LIB "${SCRIVANT_INSTALL_ROOT}/lib")
set(SCRIVANT_INSTALL_PYTHON "${SCRIVANT_INSTALL_ROOT}/python")
set(SCRIVANT_INSTALL_BIN "${SCRIVANT_INSTALL_ROOT}/bin")

set_target_properties(winplatform advapi32 drawengine PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(reg scrivant-doctor PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")

# The links of bin/, made in the build tree and installed as links.
set(_links "${PROJECT_BINARY_DIR}/install-links")
file(MAKE_DIRECTORY "${_links}")
file(CREATE_LINK "../${SCRIVANT_INSTALL_BIN}/reg" "${_links}/scrivant-reg" SYMBOLIC)
file(CREATE_LINK "../${SCRIVANT_INSTALL_BIN}/scrivant-doctor" "${_links}/scrivant-doctor" SYMBOLIC)

set(_register_engine [[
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
]])

# What every install holds, in the install component `component` (the
# arguments after it end each rule, EXCLUDE_FROM_ALL for one that make
# install leaves out): the engine with the libraries it loads, the two
# programs with their links, and the engine's registration.
function(scrivant_install_engine component)
  install(TARGETS winplatform advapi32 drawengine LIBRARY DESTINATION "${SCRIVANT_INSTALL_LIB}"
          COMPONENT ${component} ${ARGN})
  install(TARGETS reg scrivant-doctor RUNTIME DESTINATION "${SCRIVANT_INSTALL_BIN}"
          COMPONENT ${component} ${ARGN})
  install(FILES "${_links}/scrivant-reg" "${_links}/scrivant-doctor" DESTINATION bin
          COMPONENT ${component} ${ARGN})
  install(CODE "${_register_engine}" COMPONENT ${component} ${ARGN})
endfunction()

# The Python 3 modules and their proxy modules into `destination`. They find
# the engine's libraries two folders up (lib/python3.X/dist-packages or
# lib/python3/dist-packages to lib/scrivant/lib).
function(scrivant_install_python3_modules destination component)
  set_target_properties(_Scrivant_py3 _Host_py3 PROPERTIES
    INSTALL_RPATH "$ORIGIN/../../scrivant/lib")
  install(TARGETS _Scrivant_py3 _Host_py3 LIBRARY DESTINATION "${destination}"
          COMPONENT ${component} ${ARGN})
  install(FILES "${SCRIVANT_PYTHON3_DIR}/Scrivant.py" "${SCRIVANT_PYTHON3_DIR}/Host.py"
          DESTINATION "${destination}" COMPONENT ${component} ${ARGN})
endfunction()

if(SCRIVANT_PYTHON27_FOUND)
  install(TARGETS _Scrivant _Host LIBRARY DESTINATION "${SCRIVANT_INSTALL_PYTHON}"
          COMPONENT scrivant)
  set_target_properties(_Scrivant _Host PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  install(FILES "${SCRIVANT_PYTHON_DIR}/Scrivant.py" "${PROJECT_SOURCE_DIR}/host/Host.py"
          DESTINATION "${SCRIVANT_INSTALL_PYTHON}" COMPONENT scrivant)
endif()
if(SCRIVANT_PYTHON3_FOUND)
  # The folder below PREFIX that the interpreter searches for modules of
  # that prefix: Debian's names it dist-packages, others site-packages.
  execute_process(COMMAND "${PYTHON3_EXECUTABLE}" -c [[
import sys, sysconfig
version = sysconfig.get_python_version()
debian = any(p.endswith("/python%s/dist-packages" % version) for p in sys.path)
print("lib/python%s/%s" % (version, "dist-packages" if debian else "site-packages"))
]]
    OUTPUT_VARIABLE SCRIVANT_INSTALL_PYTHON3 OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  scrivant_install_python3_modules("${SCRIVANT_INSTALL_PYTHON3}" scrivant)
endif()
scrivant_install_engine(scrivant)
