# What every cross toolchain file shares: the target system SCAN_CROSS_SYSTEM and processor
# SCAN_CROSS_PROCESSOR, and libraries, headers and packages found only under /usr/<triple>
# (SCAN_CROSS_TRIPLE), programs only on this machine. Included by CrossLinuxToolchain.cmake and
# CrossWindowsToolchain.cmake, with the variables they need (REQUIRED) checked first.
foreach(variable SCAN_CROSS_SYSTEM SCAN_CROSS_TRIPLE SCAN_CROSS_PROCESSOR ${SCAN_CROSS_REQUIRED})
  if(NOT ${variable})
    message(FATAL_ERROR "${CMAKE_PARENT_LIST_FILE} needs ${variable}")
  endif()
endforeach()
set(CMAKE_SYSTEM_NAME ${SCAN_CROSS_SYSTEM})
set(CMAKE_SYSTEM_PROCESSOR ${SCAN_CROSS_PROCESSOR})

set(CMAKE_FIND_ROOT_PATH /usr/${SCAN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
