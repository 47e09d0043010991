# Runs at install time: the unit names the daemon where this installation puts
# it, so the same build serves `cmake --install` (any prefix) and the package
# (prefix /usr). Set by the caller: VORN_UNIT_TEMPLATE, VORN_SBINDIR.
if(IS_ABSOLUTE "${VORN_SBINDIR}")
  set(VORN_SBIN "${VORN_SBINDIR}")
else()
  set(VORN_SBIN "${CMAKE_INSTALL_PREFIX}/${VORN_SBINDIR}")
endif()
# Debian 12 keeps the units of packages in /lib/systemd/system.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(unit_dir "/lib/systemd/system")
else()
  set(unit_dir "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
endif()
set(unit "$ENV{DESTDIR}${unit_dir}/vorn-ulmar.service")
message(STATUS "Installing: ${unit}")
configure_file("${VORN_UNIT_TEMPLATE}" "${unit}" @ONLY)
