# make package: the files of the Debian package python3-scrivant, as the
# install component "deb", which make install leaves out. With
# PREFIX /usr (scripts/make-deb.sh installs them so and adds the rest):
#   /usr/lib/python3/dist-packages/   the Python 3 modules _Scrivant and
#                                     _Host with Scrivant.py and Host.py
#   /usr/lib/scrivant/lib/, /usr/lib/scrivant/bin/, /usr/bin/scrivant-reg,
#   /usr/bin/scrivant-doctor          the engine, its libraries and the two
#                                     programs, as make install lays them out
#   /etc/scrivant/registry.reg        registering the installed engine
# package_programs builds what these need. The package is made for Debian's
# python3 alone, which reads /usr/lib/python3/dist-packages: for another
# interpreter SCRIVANT_PACKAGE_PYTHON3 is OFF. PYTHON3_EXTENSION_SUFFIX is
# the interpreter's suffix of extension modules (.cpython-311-x86_64-linux-gnu.so).
add_custom_target(package_programs)
set(SCRIVANT_PACKAGE_PYTHON3 OFF CACHE INTERNAL "")
if(NOT SCRIVANT_PYTHON3_FOUND)
  return()
endif()
execute_process(COMMAND "${PYTHON3_EXECUTABLE}" -c [[
import sys, sysconfig
print("ON" if "/usr/lib/python3/dist-packages" in sys.path else "OFF")
print(sysconfig.get_config_var("EXT_SUFFIX"))
]]
  OUTPUT_VARIABLE _package_python3 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" _package_python3 "${_package_python3}")
list(GET _package_python3 0 _debian)
list(GET _package_python3 1 _suffix)
set(SCRIVANT_PACKAGE_PYTHON3 ${_debian} CACHE INTERNAL "")
set(PYTHON3_EXTENSION_SUFFIX "${_suffix}" CACHE INTERNAL "")

scrivant_install_python3_modules(lib/python3/dist-packages deb EXCLUDE_FROM_ALL)
scrivant_install_engine(deb EXCLUDE_FROM_ALL)
add_dependencies(package_programs _Scrivant_py3 _Host_py3 drawengine advapi32 reg
                 scrivant-doctor)
