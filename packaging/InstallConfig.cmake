# Runs at install time: the example configuration becomes /etc/vorn-ulmar.conf
# only when there is none, so an administrator's file is never overwritten.
# Set by the caller: VORN_CONFIG_EXAMPLE.
set(config "$ENV{DESTDIR}/etc/vorn-ulmar.conf")
if(EXISTS "${config}")
  message(STATUS "Keeping: ${config}")
else()
  # file(INSTALL) puts DESTDIR in front of an absolute destination itself.
  file(INSTALL "${VORN_CONFIG_EXAMPLE}" DESTINATION "/etc"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
