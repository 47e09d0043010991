# Runs at install time: the example configuration becomes /etc/vorn-ulmar.conf
# only when there is none, so an administrator's file is never overwritten.
# Set by the caller: VORN_CONFIG_EXAMPLE.
set(config "$ENV{DESTDIR}/etc/vorn-ulmar.conf")
if(EXISTS "${config}")
  message(STATUS "Keeping: ${config}")
else()
  message(STATUS "Installing: ${config}")
  file(INSTALL "${VORN_CONFIG_EXAMPLE}" DESTINATION "$ENV{DESTDIR}/etc"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
