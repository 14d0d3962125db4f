# The scan's geometry as lib-algo/include/scanalgo/scan_geometry.hpp states it, the one place it is
# written, and the stored-scan reader's limits as its headers state them, for the files of other
# languages that configure_file makes from them (the jar's com.velmora.olvo.batch.ScanGeometry).
# Sets SCAN_SAMPLE_COUNT, SCAN_UP_SAMPLING_FACTOR, SCAN_DISPLAY_BLOCK, SCAN_CENTRE_TOLERANCE,
# SCAN_PEAK_WINDOW_COUNT and SCAN_PEAK_WINDOW_STARTS, _ENDS and _CENTRES (comma-separated),
# SCAN_MAX_LINE_BYTES and SCAN_NPY_HEADER_READ_BYTES in the caller's scope; a change of the headers
# configures again.
function(scan_read_geometry)
  set(header "${PROJECT_SOURCE_DIR}/lib-algo/include/scanalgo/scan_geometry.hpp")
  set(headers "${PROJECT_SOURCE_DIR}/lib-algo/include/scanfiles")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${header}" "${headers}/scan_text.hpp" "${headers}/npy_scans.hpp")
  # The reader's limits, each written as std::size_t{1} << BITS (the .npy one: BYTES + that).
  file(READ "${headers}/scan_text.hpp" text)
  if(NOT text MATCHES "constexpr std::size_t kMaxLineBytes = std::size_t\\{1\\} << ([0-9]+);")
    message(FATAL_ERROR "${headers}/scan_text.hpp: no 'constexpr std::size_t kMaxLineBytes = std::size_t{1} << BITS;' to read")
  endif()
  math(EXPR bytes "1 << ${CMAKE_MATCH_1}")
  set(SCAN_MAX_LINE_BYTES "${bytes}" PARENT_SCOPE)
  file(READ "${headers}/npy_scans.hpp" text)
  if(NOT text MATCHES "constexpr std::size_t kNpyMaxHeaderBytes = std::size_t\\{1\\} << ([0-9]+);")
    message(FATAL_ERROR "${headers}/npy_scans.hpp: no 'constexpr std::size_t kNpyMaxHeaderBytes = std::size_t{1} << BITS;' to read")
  endif()
  set(bits "${CMAKE_MATCH_1}")
  if(NOT text MATCHES "constexpr std::size_t kNpyHeaderReadBytes = ([0-9]+) \\+ kNpyMaxHeaderBytes;")
    message(FATAL_ERROR "${headers}/npy_scans.hpp: no 'constexpr std::size_t kNpyHeaderReadBytes = BYTES + kNpyMaxHeaderBytes;' to read")
  endif()
  math(EXPR bytes "${CMAKE_MATCH_1} + (1 << ${bits})")
  set(SCAN_NPY_HEADER_READ_BYTES "${bytes}" PARENT_SCOPE)

  file(READ "${header}" text)
  foreach(fact SAMPLE_COUNT:kScanSampleCount UP_SAMPLING_FACTOR:kUpSamplingFactor DISPLAY_BLOCK:kDisplayBlock
               CENTRE_TOLERANCE:kCentreTolerance)
    string(REPLACE ":" ";" fact "${fact}")
    list(GET fact 0 variable)
    list(GET fact 1 constant)
    if(NOT text MATCHES "constexpr std::int32_t ${constant} = ([0-9]+);")
      message(FATAL_ERROR "${header}: no 'constexpr std::int32_t ${constant} = NUMBER;' to read")
    endif()
    set(SCAN_${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  endforeach()
  if(NOT text MATCHES "kPeakWindowRanges\\[\\] = {([^;]*)};")
    message(FATAL_ERROR "${header}: no 'kPeakWindowRanges[] = {{START, END}, …};' to read")
  endif()
  string(REGEX MATCHALL "{[0-9]+, [0-9]+}" windows "${CMAKE_MATCH_1}")
  set(starts "")
  set(ends "")
  set(centres "")
  foreach(window IN LISTS windows)
    string(REGEX MATCH "{([0-9]+), ([0-9]+)}" _ "${window}")
    list(APPEND starts "${CMAKE_MATCH_1}")
    list(APPEND ends "${CMAKE_MATCH_2}")
    math(EXPR centre "${CMAKE_MATCH_1} + (${CMAKE_MATCH_2} - ${CMAKE_MATCH_1}) / 2")  # centreOf
    list(APPEND centres "${centre}")
  endforeach()
  list(LENGTH windows count)
  set(SCAN_PEAK_WINDOW_COUNT "${count}" PARENT_SCOPE)
  foreach(list starts ends centres)
    string(REPLACE ";" ", " ${list} "${${list}}")
  endforeach()
  set(SCAN_PEAK_WINDOW_STARTS "${starts}" PARENT_SCOPE)
  set(SCAN_PEAK_WINDOW_ENDS "${ends}" PARENT_SCOPE)
  set(SCAN_PEAK_WINDOW_CENTRES "${centres}" PARENT_SCOPE)
endfunction()
