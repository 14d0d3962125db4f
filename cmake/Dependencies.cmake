# Each optional part looks up what it needs with these functions. A lookup that fails is recorded
# with the Debian package that provides it and the option that turns the part off; after all
# lookups, scan_report_missing_dependencies() stops the configure step with one message, so
# nothing unfound ever reaches the build.

set_property(GLOBAL PROPERTY SCAN_MISSING_OPTIONS "")

# scan_dependency_missing(OPTION PACKAGE): records that OPTION needs the Debian package PACKAGE.
function(scan_dependency_missing option package)
  get_property(options GLOBAL PROPERTY SCAN_MISSING_OPTIONS)
  if(NOT option IN_LIST options)
    set_property(GLOBAL APPEND PROPERTY SCAN_MISSING_OPTIONS "${option}")
  endif()
  set_property(GLOBAL APPEND PROPERTY "SCAN_MISSING_${option}" "${package}")
endfunction()

# scan_find_jar(VARIABLE NAME PACKAGE OPTION): finds /usr/share/java/NAME*.jar or records it missing.
function(scan_find_jar variable name package option)
  find_jar(${variable} NAMES ${name})
  if(NOT ${variable})
    scan_dependency_missing(${option} ${package})
  endif()
endfunction()

# scan_find_program(VARIABLE NAME PACKAGE OPTION): finds a program on PATH or records it missing.
function(scan_find_program variable name package option)
  find_program(${variable} ${name})
  if(NOT ${variable})
    scan_dependency_missing(${option} ${package})
  endif()
endfunction()

# scan_find_fast_float(): SCAN_FAST_FLOAT_INCLUDE_DIR, a folder in the build tree holding a copy of
# fast_float/ (header-only, the same for every target), so that no build, cross builds included,
# puts the build machine's whole include folder on its path.
function(scan_find_fast_float)
  find_path(SCAN_FAST_FLOAT_HEADERS fast_float/fast_float.h NO_CMAKE_FIND_ROOT_PATH)
  if(NOT SCAN_FAST_FLOAT_HEADERS)
    scan_dependency_missing(SCAN_FILES libfast-float-dev)
    return()
  endif()
  set(folder "${PROJECT_BINARY_DIR}/fast-float-headers")
  file(COPY "${SCAN_FAST_FLOAT_HEADERS}/fast_float" DESTINATION "${folder}")
  set(SCAN_FAST_FLOAT_INCLUDE_DIR "${folder}" PARENT_SCOPE)
endfunction()

function(scan_report_missing_dependencies)
  get_property(options GLOBAL PROPERTY SCAN_MISSING_OPTIONS)
  if(NOT options)
    return()
  endif()
  set(all_packages "")
  set(lines "")
  set(switches "")
  foreach(option IN LISTS options)
    get_property(packages GLOBAL PROPERTY "SCAN_MISSING_${option}")
    list(REMOVE_DUPLICATES packages)
    list(APPEND all_packages ${packages})
    list(JOIN packages " " packages)
    string(APPEND lines "  ${option} needs: ${packages}\n")
    string(APPEND switches " -D${option}=OFF")
  endforeach()
  list(REMOVE_DUPLICATES all_packages)
  list(JOIN all_packages " " all_packages)
  message(FATAL_ERROR "Missing dependencies:\n${lines}"
    "Install them with: apt-get install ${all_packages}\n"
    "or turn those parts off with:${switches}")
endfunction()
