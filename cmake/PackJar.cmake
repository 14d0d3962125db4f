# Writes a jar whose bytes depend only on its contents: every entry dated DATE and stored in
# sorted order, the given manifest first.
#   cmake -D JAR_TOOL=jar -D OUT=out.jar -D DATE=2024-01-01T00:00:00Z -D MANIFEST=manifest.txt
#         -D STAGING=dir [-D "EXTRACT=a.jar;b.jar"] [-D "FILES=src|entry;..."] -P PackJar.cmake
# EXTRACT: jars whose entries (but their manifest) go in; FILES: files added under entry names.
foreach(required JAR_TOOL OUT DATE MANIFEST STAGING)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "PackJar.cmake needs -D ${required}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${STAGING}")
file(MAKE_DIRECTORY "${STAGING}")
foreach(jar IN LISTS EXTRACT)
  execute_process(COMMAND "${JAR_TOOL}" xf "${jar}" WORKING_DIRECTORY "${STAGING}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not extract ${jar}")
  endif()
endforeach()
file(REMOVE "${STAGING}/META-INF/MANIFEST.MF")
foreach(pair IN LISTS FILES)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 entry)
  get_filename_component(entry_folder "${STAGING}/${entry}" DIRECTORY)
  file(MAKE_DIRECTORY "${entry_folder}")
  configure_file("${source}" "${STAGING}/${entry}" COPYONLY)
endforeach()

file(GLOB_RECURSE entries RELATIVE "${STAGING}" LIST_DIRECTORIES false "${STAGING}/*")
list(SORT entries)
file(REMOVE "${OUT}")
execute_process(COMMAND "${JAR_TOOL}" --create --file "${OUT}" --date "${DATE}" --manifest "${MANIFEST}" ${entries}
                WORKING_DIRECTORY "${STAGING}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${OUT}")
endif()
