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
# The installer: «Ларендо» in the Start menu, an uninstaller, Unicode names.
set(CPACK_NSIS_PACKAGE_NAME "Ларендо")
set(CPACK_NSIS_DISPLAY_NAME "Ларендо")
set(CPACK_PACKAGE_EXECUTABLES larendo "Ларендо")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME larendo.exe)
set(CPACK_NSIS_EXECUTABLE ${CMAKE_CURRENT_SOURCE_DIR}/makensis-utf8.sh)
# A 64-bit Unicode installer: the program is 64-bit, and Wine without 32-bit support runs it too.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The licence page shows the project's licence, not CPack's placeholder.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Every Start menu entry in Russian: CPack names the uninstaller's link
# "Uninstall" itself, so it is renamed once made and removed by its new name.
# A desktop shortcut is offered (made without asking in a silent install).
# The commands are read twice (here and from CPack's configuration): quotes
# and backslashes are escaped twice.
set(larendo_uninstall_link "$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Удалить Ларендо.lnk")
set(larendo_desktop_link "$DESKTOP\\\\Ларендо.lnk")
string(CONCAT CPACK_NSIS_EXTRA_INSTALL_COMMANDS
  "nsExec::Exec '\\\"$SYSDIR\\\\attrib.exe\\\" +R \\\"$INSTDIR\\\\course\\\\*\\\" /S'\n"
  "  Rename \\\"$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Uninstall.lnk\\\" \\\"${larendo_uninstall_link}\\\"\n"
  "  MessageBox MB_YESNO|MB_ICONQUESTION \\\"Создать ярлык «Ларендо» на рабочем столе?\\\" /SD IDYES IDNO +2\n"
  "  CreateShortCut \\\"${larendo_desktop_link}\\\" \\\"$INSTDIR\\\\larendo.exe\\\"")
string(CONCAT CPACK_NSIS_DELETE_ICONS_EXTRA
  "Delete \\\"$SMPROGRAMS\\\\$MUI_TEMP\\\\Удалить Ларендо.lnk\\\"\n"
  "  Delete \\\"${larendo_desktop_link}\\\"")
# The installed course is only ever copied: read-only (above), and writable again for the uninstaller.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "nsExec::Exec '\\\"$SYSDIR\\\\attrib.exe\\\" -R \\\"$INSTDIR\\\\course\\\\*\\\" /S'")
# The zip holds one folder, larendo-<version>-win64, that runs where it is unpacked.
set(CPACK_ZIP_COMPONENT_INSTALL OFF)
include(CPack)
