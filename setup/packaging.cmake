# `cpack -G DEB` in a build tree: the suite as a Debian package below /opt/orvel-ratimo. Its
# maintainer scripts leave the rest to vrxinst: completion after unpacking, removal before.
set(CPACK_PACKAGE_NAME orvel-ratimo)
set(CPACK_PACKAGE_VENDOR "Kestrona")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${RATIMO_BUILD}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Orvel Ratimo: DSL line monitor and line test")
set(CPACK_PACKAGE_DESCRIPTION "Shows the current throughput of the Orvel DSL access, records the volume of every
connection, tunes TCP/IP for DSL and tests the access with its own PPPoE, PPP and HTTP.")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/orvel-ratimo)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kestrona <ratimo@kestrona.de>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link, as dpkg-shlibdeps finds them, and the programs vrxinst and
# the service start.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dbus, libcap2-bin, patchelf, util-linux, polkitd | policykit-1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst ${CMAKE_CURRENT_SOURCE_DIR}/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
