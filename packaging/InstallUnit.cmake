# Runs at install time: the unit names the programs where this installation
# puts them, so the same build serves `cmake --install` (any prefix) and the
# package (prefix /usr). Set by the caller: VORN_UNIT_TEMPLATE, VORN_SBINDIR,
# and for another unit than vorn-ulmar.service VORN_UNIT_NAME and VORN_BINDIR.
foreach(kind SBIN BIN)
  if(IS_ABSOLUTE "${VORN_${kind}DIR}")
    set(VORN_${kind} "${VORN_${kind}DIR}")
  else()
    set(VORN_${kind} "${CMAKE_INSTALL_PREFIX}/${VORN_${kind}DIR}")
  endif()
endforeach()
if(NOT VORN_UNIT_NAME)
  set(VORN_UNIT_NAME vorn-ulmar.service)
endif()
# Debian 12 keeps the units of packages in /lib/systemd/system.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(unit_dir "/lib/systemd/system")
else()
  set(unit_dir "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
endif()
set(unit "$ENV{DESTDIR}${unit_dir}/${VORN_UNIT_NAME}")
message(STATUS "Installing: ${unit}")
configure_file("${VORN_UNIT_TEMPLATE}" "${unit}" @ONLY)
