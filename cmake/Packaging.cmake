# What an installation holds besides the two programs and the data files (installed by
# their own folders): the desktop entry, the icon, the manual pages; and the Debian
# package made from the whole installation by CPack (`cpack -G DEB` in the build folder).

set(DREVIK_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# Manual pages: the version comes from the project, then gzip -n (no name, no time stamp,
# so the same sources always give the same bytes; -k keeps the page for the format check).
set(man_pages)
foreach(page Drevik.1 Velmora.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND gzip -9nkf ${page}
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(BUILD_FRONTEND)
  install(FILES ${DREVIK_PACKAGING_DIR}/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${DREVIK_PACKAGING_DIR}/velmora.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 48 256)
    install(FILES ${DREVIK_PACKAGING_DIR}/velmora_${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME velmora.png)
  endforeach()
endif()

# Checks of the sources that need no installation.
if(BUILD_TESTING)
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(BUILD_FRONTEND AND DESKTOP_FILE_VALIDATE)
    # Fails on errors; hints and warnings fail too, since it prints nothing for a clean file.
    add_test(NAME desktop_entry_valid
             COMMAND sh -c "out=$(\"$0\" \"$1\" 2>&1); printf '%s' \"$out\"; [ -z \"$out\" ]"
                     ${DESKTOP_FILE_VALIDATE} ${DREVIK_PACKAGING_DIR}/velmora.desktop)
  endif()
  find_program(GROFF groff)
  if(GROFF)
    # groff -ww warns of every bad request, macro or escape; -z formats without output.
    add_test(NAME man_pages_format
             COMMAND sh -c "out=$(for page in \"$@\"; do \"$0\" -k -man -Tutf8 -ww -z \"$page\"; done 2>&1);
                            printf '%s' \"$out\"; [ -z \"$out\" ]"
                     ${GROFF} ${CMAKE_BINARY_DIR}/man/Drevik.1 ${CMAKE_BINARY_DIR}/man/Velmora.1)
    set_tests_properties(man_pages_format PROPERTIES ENVIRONMENT LC_ALL=C.UTF-8)
  endif()
endif()

# The Debian package: everything `cmake --install` puts under the prefix, below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME drevik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Drevik project")
set(CPACK_PACKAGE_CONTACT "Drevik project <drevik@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Monte Carlo spectra of diagnostic X-ray photons in a phantom")
set(CPACK_PACKAGE_DESCRIPTION
    "Drevik computes, by Monte Carlo simulation, the energy spectra of the
photons of a diagnostic X-ray tube (up to 300 kV) at six depths on the beam
axis of a water or ICRU soft-tissue phantom, separately for primary and
scattered photons. Velmora is its windowed front end: it sets up the
exposure conditions, starts the engine in a terminal and plots the spectra.
The Python module drevik runs the engine from Python and Jupyter and reads
its files, with numpy arrays and pandas tables.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; what the front end starts or draws with is named
# here: the engine's terminal (xterm; luit from x11-utils for a Shift-JIS locale), and the
# fonts of the windows and of the terminal.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(drevik_depends)
set(drevik_recommends)
if(BUILD_FRONTEND)
  list(APPEND drevik_depends "xterm")
  list(APPEND drevik_recommends fonts-ipafont-gothic fonts-liberation fonts-dejavu-core x11-utils)
endif()
# The Python module is built for one version of python3 (its file name carries the ABI) and
# imports numpy; pandas gives its tables.
if(DREVIK_PYTHON)
  math(EXPR python_next_minor "${Python_VERSION_MINOR} + 1")
  list(APPEND drevik_depends "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR})"
       "python3 (<< ${Python_VERSION_MAJOR}.${python_next_minor})" python3-numpy)
  list(APPEND drevik_recommends python3-pandas)
endif()
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${drevik_depends})
string(JOIN ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS ${drevik_recommends})
include(CPack)
