# Fails unless each ELF library needs at most the glibc floor's symbol versions and no library but
# the C library, libm, libdl, libpthread and the dynamic loader: what loads on the Linux
# distributions still in service.
# -D LIBRARIES=lib1;lib2… -D OBJDUMP=… (the target's objdump) -D PROCESSOR=… (CMAKE_SYSTEM_PROCESSOR)
# The floor: PROCESSOR's GLIBC_FLOOR in the table of Platforms.cmake.
include("${CMAKE_CURRENT_LIST_DIR}/Platforms.cmake")
scan_platform_facts("${PROCESSOR}" platform)
set(floor ${platform_GLIBC_FLOOR})
if(NOT floor)
  message(FATAL_ERROR "cmake/Platforms.cmake gives ${platform_NAME} no GLIBC_FLOOR")
endif()
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND "${OBJDUMP}" -p -T "${library}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p -T failed on ${library}")
  endif()
  # Versions of symbols it uses ("(GLIBC_2.34) pthread_once") and of the ones its libraries
  # must define ("required from libc.so.6:" then "0x… 0x00 03 GLIBC_2.34").
  string(REGEX MATCHALL "GLIBC_[0-9][0-9.]*" versions "${dump}")
  list(REMOVE_DUPLICATES versions)
  set(above "")
  foreach(version IN LISTS versions)
    string(REGEX REPLACE "^GLIBC_" "" number "${version}")
    if(number VERSION_GREATER floor)
      string(REGEX MATCHALL "\\(${version}\\)[ \t]+[^\n]+" users "${dump}")
      list(TRANSFORM users REPLACE "^\\([^)]*\\)[ \t]+" "")
      list(APPEND above "${version} (${users})")
    endif()
  endforeach()

  string(REGEX MATCHALL "NEEDED[ \t]+[^\n]+" needed "${dump}")
  list(TRANSFORM needed REPLACE "^NEEDED[ \t]+" "")
  set(others "${needed}")
  list(FILTER others EXCLUDE REGEX "^(libc\\.so\\.6|libm\\.so\\.6|libdl\\.so\\.2|libpthread\\.so\\.0|ld-linux[-a-z0-9_.]*\\.so\\.[0-9]+|ld64\\.so\\.[12])$")

  if(above OR others)
    list(JOIN above "; " above)
    message(SEND_ERROR "${library} needs more than glibc ${floor}:"
                       " versions above it: ${above}; other libraries: ${others}")
  else()
    list(JOIN needed " " needed)
    message(STATUS "${library}: at most GLIBC_${floor}, needs ${needed}")
  endif()
endforeach()
