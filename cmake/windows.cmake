# The Windows build, cross-compiled with MinGW-w64 and run under Wine here.
# No WebEngine exists for MinGW, nor GoogleTest or Google Benchmark for the
# target: the tests use GoogleTest built from Debian's source.

# Where the program's DLLs come from: the cross-built Qt and the compiler's runtime.
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(LARENDO_QT_BIN "${qt_core_dll}" DIRECTORY)
get_filename_component(LARENDO_QT_PREFIX "${LARENDO_QT_BIN}" DIRECTORY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE stdcxx_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(LARENDO_RUNTIME_BIN "${stdcxx_dll}" DIRECTORY)
find_file(LARENDO_WINPTHREAD_DLL libwinpthread-1.dll PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH REQUIRED)
set(LARENDO_RUNTIME_DLLS "${LARENDO_RUNTIME_BIN}/libstdc++-6.dll" "${LARENDO_RUNTIME_BIN}/libgcc_s_seh-1.dll"
    "${LARENDO_WINPTHREAD_DLL}")
get_filename_component(winpthread_dir "${LARENDO_WINPTHREAD_DLL}" DIRECTORY)

# PostgreSQL's client library, when the build is given it (scripts/common.sh): the class server's DLL.
find_package(PostgreSQL QUIET)
if(PostgreSQL_FOUND)
  get_filename_component(libpq_prefix "${PostgreSQL_LIBRARY}" DIRECTORY)
  find_file(LARENDO_LIBPQ_DLL libpq.dll PATHS ${libpq_prefix}/../bin NO_DEFAULT_PATH REQUIRED)
  get_filename_component(libpq_bin "${LARENDO_LIBPQ_DLL}" DIRECTORY)
endif()

# Tests and their discovery run under Wine with those DLLs on the search path.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh
    --path ${LARENDO_QT_BIN} --path ${LARENDO_RUNTIME_BIN} --path ${winpthread_dir})
if(PostgreSQL_FOUND)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR --path ${libpq_bin})
endif()
list(APPEND CMAKE_CROSSCOMPILING_EMULATOR --)

set(LARENDO_BENCH OFF CACHE BOOL "" FORCE)

if(LARENDO_TESTS AND NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
# Wine shows the build machine's root as drive Z:; paths handed to the tests go through it.
set(LARENDO_HOST_DRIVE "Z:")
