# Run by cpack after the install rules while it fills the Debian package (file(INSTALL) puts
# the files under the package's staging folder, $ENV{DESTDIR}).
if(CPACK_QUILLET_LINTIAN_OVERRIDES)
  file(INSTALL ${CPACK_QUILLET_LINTIAN_OVERRIDES}
       DESTINATION ${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides
       RENAME quillet
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
