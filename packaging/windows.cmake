# The Windows installer and the portable folder: the program, the Qt DLLs and
# plugins it uses, the MinGW runtime, Qt's Russian texts and the course, all
# in one folder. qt.conf tells Qt to look for its plugins and texts there.
set(qt_dlls Core Gui Widgets PrintSupport Network)
foreach(m ${qt_dlls})
  install(FILES ${LARENDO_QT_BIN}/Qt6${m}.dll DESTINATION .)
endforeach()
install(FILES ${LARENDO_RUNTIME_DLLS} DESTINATION .)
if(TARGET larendo_serversetup)
  install(FILES ${LARENDO_LIBPQ_DLL} DESTINATION .) # the technician's commands on the server machine
endif()
# TLS to the class gateway through Windows' own Schannel: no OpenSSL to ship.
install(FILES ${LARENDO_QT_PREFIX}/plugins/tls/qschannelbackend.dll DESTINATION plugins/tls)
install(FILES ${LARENDO_QT_PREFIX}/plugins/platforms/qwindows.dll DESTINATION plugins/platforms)
install(FILES ${LARENDO_QT_PREFIX}/plugins/styles/qwindowsvistastyle.dll DESTINATION plugins/styles)
install(FILES ${LARENDO_QT_PREFIX}/plugins/imageformats/qgif.dll ${LARENDO_QT_PREFIX}/plugins/imageformats/qjpeg.dll
              ${LARENDO_QT_PREFIX}/plugins/imageformats/qico.dll DESTINATION plugins/imageformats)
install(FILES ${LARENDO_QT_PREFIX}/translations/qtbase_ru.qm DESTINATION translations)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qt.conf "[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qt.conf DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/course/ DESTINATION ${LARENDO_COURSE_INSTALL_DIR})

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME larendo)
set(CPACK_PACKAGE_VENDOR "Larendo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME larendo-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "electronic textbook with lectures and graded tests")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Larendo)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Larendo)
set(CPACK_STRIP_FILES ON)
# The installer, in Russian on any Windows: the project's own NSIS template
# (nsis/NSIS.template.in) has the pages, the Start menu entries, the desktop
# shortcut and the uninstaller; CPack fills in the files.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/nsis ${CMAKE_MODULE_PATH})
set(CPACK_NSIS_PACKAGE_NAME "Ларендо")
set(CPACK_NSIS_DISPLAY_NAME "Ларендо")
set(CPACK_PACKAGE_EXECUTABLES larendo "Ларендо")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME larendo.exe)
set(CPACK_NSIS_EXECUTABLE ${CMAKE_CURRENT_SOURCE_DIR}/makensis-utf8.sh)
# A 64-bit Unicode installer: the program is 64-bit, and Wine without 32-bit support runs it too.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# The licence page shows the project's licence as it is; the page's Russian note is in the template.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The installed course is only ever copied: read-only, and writable again for
# the uninstaller. Read twice (here and from CPack's configuration): quotes and
# backslashes are escaped twice.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "nsExec::Exec '\\\"$SYSDIR\\\\attrib.exe\\\" +R \\\"$INSTDIR\\\\course\\\\*\\\" /S'")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "nsExec::Exec '\\\"$SYSDIR\\\\attrib.exe\\\" -R \\\"$INSTDIR\\\\course\\\\*\\\" /S'")
# The zip holds one folder, larendo-<version>-win64, that runs where it is unpacked.
set(CPACK_ZIP_COMPONENT_INSTALL OFF)
include(CPack)
