# Where `cmake --install` puts things (GNU layout; with the prefix /usr the
# settings go to /etc and the libraries to the multiarch folder). The programs
# are built knowing these places, so an installed tool finds its files.
include(GNUInstallDirs)
set(KQ3_INSTALL_SETTINGS_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/kq3)
set(KQ3_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kq3)
set(KQ3_INSTALL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/kq3)
