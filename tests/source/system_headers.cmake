# Fails when a file of the program's source outside a system_* file includes a
# header of the operating system's own interface: every system call is made
# in a system_* file, behind a small function with a name that says what it
# does. cmake -DSOURCE=<src folder> -P system_headers.cmake
set(headers
  unistd\\.h fcntl\\.h termios\\.h poll\\.h pthread\\.h signal\\.h csignal dirent\\.h spawn\\.h pwd\\.h grp\\.h netdb\\.h
  sys/[^>]+ arpa/[^>]+ netinet/[^>]+ linux/[^>]+
  windows\\.h winsock2?\\.h ws2tcpip\\.h io\\.h direct\\.h process\\.h shlwapi\\.h shlobj\\.h)
list(JOIN headers "|" alternatives)
set(pattern "^[ \t]*#[ \t]*include[ \t]*<(${alternatives})>")

file(GLOB_RECURSE files RELATIVE "${SOURCE}" "${SOURCE}/*.cpp" "${SOURCE}/*.h")
set(found "")
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  if(name MATCHES "^system_")
    continue()
  endif()
  file(STRINGS "${SOURCE}/${file}" lines REGEX "${pattern}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "  ${file}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "System headers outside the system_* files (make the call there, behind a function):\n${found}")
endif()
list(LENGTH files count)
message(STATUS "${count} files: system headers only in system_* files")
