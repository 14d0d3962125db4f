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
