# scan_library_exports(TARGET NAME…): the shared library TARGET exports the functions NAME… and
# nothing else. The list is written once: its version script (Linux) and module definition
# (Windows) are made from it at configure time, and it is TARGET's SCAN_EXPORTS property, which
# the export check (CheckExports.cmake) and the Windows load test read.
function(scan_library_exports target)
  if(NOT ARGN)
    message(FATAL_ERROR "scan_library_exports(${target}) lists no functions")
  endif()
  set(stem "${CMAKE_CURRENT_BINARY_DIR}/${target}-exports")
  list(JOIN ARGN ";\n    " map_names)
  file(CONFIGURE OUTPUT "${stem}.map" CONTENT "{\n  global:\n    ${map_names};\n  local:\n    *;\n};\n" @ONLY)
  list(JOIN ARGN "\n    " def_names)
  file(CONFIGURE OUTPUT "${stem}.def" CONTENT "EXPORTS\n    ${def_names}\n" @ONLY)
  set_target_properties(${target} PROPERTIES SCAN_EXPORTS "${ARGN}")
  if(WIN32)
    target_sources(${target} PRIVATE "${stem}.def")
  elseif(NOT APPLE)
    # GCC would export template instantiations too.
    target_link_options(${target} PRIVATE "LINKER:--version-script=${stem}.map")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${stem}.map")
  endif()
endfunction()
