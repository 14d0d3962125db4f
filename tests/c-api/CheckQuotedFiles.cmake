# Fails unless the page PAGE quotes each of FILES whole, as it is, in a fenced code block, so that
# the examples a reader copies are the ones the tests build and run.
# -D PAGE=… -D FILES="file;…"
file(READ "${PAGE}" page)
foreach(quoted IN LISTS FILES)
  file(READ "${quoted}" text)
  string(FIND "${page}" "\n${text}```\n" at)
  if(at EQUAL -1)
    cmake_path(GET quoted FILENAME name)
    message(FATAL_ERROR "${PAGE} does not quote ${quoted} as it is: copy it whole into the code block after "
                        "the line naming ${name}")
  endif()
endforeach()
message(STATUS "${PAGE} quotes ${FILES}")
