# Keeps the shipped Linux libraries loadable on old glibc: at most the glibc floor's symbol
# versions, and no library beyond the C library, libm, libdl, libpthread and the dynamic loader
# (the floor and the check: CheckGlibcFloor.cmake).
#   scan_glibc_floor(target)            for every shipped ELF library
#   scan_add_glibc_floor_test(target)   the CTest test that checks its build
# (Cache variables: the Python extension's project calls these from the directory above this one.)
set(SCAN_GLIBC_FLOOR_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE INTERNAL "")
get_filename_component(scan_wrappers_file "${CMAKE_CURRENT_LIST_DIR}/../lib-algo/glibc-floor/glibc_wrappers.cpp" ABSOLUTE)
set(SCAN_GLIBC_WRAPPERS_SOURCE "${scan_wrappers_file}" CACHE INTERNAL "")
# Sanitizer builds bring their own runtime and are never shipped.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT SCAN_SANITIZE AND NOT SCAN_TSAN)
  set(SCAN_GLIBC_FLOOR_APPLIES ON CACHE INTERNAL "")
else()
  set(SCAN_GLIBC_FLOOR_APPLIES OFF CACHE INTERNAL "")
endif()

# What the static C++ runtime, the unwinder and the library call that newer glibc gives new
# versions: each replaced (--wrap) by a __wrap_NAME of lib-algo/glibc-floor/glibc_wrappers.cpp,
# which must define one for each name here and no other (checked below).
set(SCAN_GLIBC_WRAPPED
  _dl_find_object __cxa_thread_atexit_impl
  pthread_once pthread_key_create __pthread_key_create pthread_getspecific pthread_setspecific pthread_key_delete
  pthread_create pthread_join pthread_detach
  CACHE INTERNAL "")

if(SCAN_GLIBC_FLOOR_APPLIES)
  # This processor's floor and first glibc version (the table of Platforms.cmake).
  scan_platform_facts("${CMAKE_SYSTEM_PROCESSOR}" scan_platform)
  if(NOT scan_platform_GLIBC_FLOOR OR NOT scan_platform_FIRST_GLIBC)
    message(FATAL_ERROR "cmake/Platforms.cmake gives ${scan_platform_NAME} no GLIBC_FLOOR or FIRST_GLIBC "
                        "for a Linux build")
  endif()
  set(SCAN_GLIBC_FIRST_VERSION "GLIBC_${scan_platform_FIRST_GLIBC}" CACHE INTERNAL "")

  file(READ "${SCAN_GLIBC_WRAPPERS_SOURCE}" scan_wrappers_source)
  string(REGEX MATCHALL "__wrap_[A-Za-z0-9_]+\\(" scan_wrappers_defined "${scan_wrappers_source}")
  list(TRANSFORM scan_wrappers_defined REPLACE "^__wrap_(.*)\\($" "\\1")
  list(REMOVE_DUPLICATES scan_wrappers_defined)
  set(scan_wrappers_missing ${SCAN_GLIBC_WRAPPED})
  list(REMOVE_ITEM scan_wrappers_missing ${scan_wrappers_defined})
  set(scan_wrappers_unlisted ${scan_wrappers_defined})
  list(REMOVE_ITEM scan_wrappers_unlisted ${SCAN_GLIBC_WRAPPED})
  if(scan_wrappers_missing OR scan_wrappers_unlisted)
    message(FATAL_ERROR "SCAN_GLIBC_WRAPPED and the __wrap_ functions of ${SCAN_GLIBC_WRAPPERS_SOURCE} differ: "
                        "no function for '${scan_wrappers_missing}', not wrapped: '${scan_wrappers_unlisted}'")
  endif()
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${SCAN_GLIBC_WRAPPERS_SOURCE}")
endif()

# scan_glibc_wrappers(target): the wrappers compiled into target, bound to this processor's first
# glibc version.
function(scan_glibc_wrappers target)
  target_sources(${target} PRIVATE "${SCAN_GLIBC_WRAPPERS_SOURCE}")
  set_property(SOURCE "${SCAN_GLIBC_WRAPPERS_SOURCE}" TARGET_DIRECTORY ${target}
    PROPERTY COMPILE_DEFINITIONS "SCAN_GLIBC_FIRST_VERSION=\"${SCAN_GLIBC_FIRST_VERSION}\"")
endfunction()

function(scan_glibc_floor target)
  if(NOT SCAN_GLIBC_FLOOR_APPLIES)
    return()
  endif()
  scan_glibc_wrappers(${target})
  list(TRANSFORM SCAN_GLIBC_WRAPPED PREPEND "LINKER:--wrap=" OUTPUT_VARIABLE wraps)
  target_link_options(${target} PRIVATE
    # The C++ runtime goes inside, unexported, so the library runs where libstdc++ is old or absent.
    -static-libstdc++ -static-libgcc "LINKER:--exclude-libs,ALL"
    # Drops the runtime's code the library never calls (std::random_device's, which needs
    # getentropy and arc4random).
    "LINKER:--gc-sections"
    ${wraps}
    # Where glibc is older than 2.34 the old versions live in these two.
    "LINKER:--push-state,--no-as-needed" -l:libpthread.so.0 -l:libdl.so.2 "LINKER:--pop-state")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(ppc64|powerpc64)")
    # Thread-local storage through __tls_get_addr, not its faster form of glibc 2.22.
    target_link_options(${target} PRIVATE "LINKER:--no-tls-get-addr-optimize")
  endif()
endfunction()

function(scan_add_glibc_floor_test target)
  if(NOT SCAN_GLIBC_FLOOR_APPLIES)
    return()
  endif()
  add_test(NAME glibc-floor.${target}
    COMMAND ${CMAKE_COMMAND} -D "LIBRARIES=$<TARGET_FILE:${target}>" -D "OBJDUMP=${CMAKE_OBJDUMP}"
            -D "PROCESSOR=${CMAKE_SYSTEM_PROCESSOR}" -P "${SCAN_GLIBC_FLOOR_DIR}/CheckGlibcFloor.cmake")
endfunction()
