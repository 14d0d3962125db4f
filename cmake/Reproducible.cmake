# Byte-identical artifacts from any checkout folder, at any time:
# - no build or source path in the binaries: compilers map both folders to fixed names in file
#   names, debug information and __FILE__ (-ffile-prefix-map covers the debug and macro maps);
# - one timestamp for every jar entry: SOURCE_DATE_EPOCH when set, else the time of the commit
#   checked out, else a fixed date.
#   A build folder inside the source tree is covered by the source map (and so every build of the
#   tree's presets and the Python package's compile scan-algo with the same options).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" NORMALIZE scan_build_inside)
  if(NOT scan_build_inside)
    add_compile_options("-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
  endif()
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(scan_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE scan_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
    if(git_failed)
      set(scan_epoch "")
    endif()
  endif()
endif()
if(NOT scan_epoch MATCHES "^[0-9]+$" OR scan_epoch LESS 315532802)
  set(scan_epoch 315532802)   # 1980-01-01T00:00:02Z, the earliest time a jar entry holds
endif()
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH from the environment: set it for the call.
set(scan_had_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${scan_epoch}")
string(TIMESTAMP SCAN_BUILD_DATE "%Y-%m-%dT%H:%M:%SZ" UTC)
set(SCAN_SOURCE_DATE_EPOCH "${scan_epoch}")
if(scan_had_epoch STREQUAL "")
  unset(ENV{SOURCE_DATE_EPOCH})
else()
  set(ENV{SOURCE_DATE_EPOCH} "${scan_had_epoch}")
endif()
