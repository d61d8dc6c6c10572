# Run at every build (cmake -P): writes OUTPUT, the build information of the checkout SOURCE.
# The file is rewritten only when the checkout's state has changed, so an idle build stays idle.

function(git variable)
  execute_process(COMMAND git ${ARGN} WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(text "")
  endif()
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

if(EXISTS "${SOURCE}/.git")
  git(commit rev-parse HEAD)
endif()
if(commit)
  git(branch rev-parse --abbrev-ref HEAD)
  git(summary describe --tags --always --dirty)
  git(changes status --porcelain)
  set(state clean)
  if(changes)
    set(state dirty)
  endif()
  string(TIMESTAMP date "%Y-%m-%dT%H:%M:%SZ" UTC)
endif()

set(checkout "\"${branch}\", \"${commit}\", \"${state}\", \"${summary}\"")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  string(FIND "${previous}" "${checkout}" found)
  if(found GREATER -1)
    return()
  endif()
endif()

file(WRITE "${OUTPUT}" "// Written by cmake/BuildInfo.cmake.
#include \"api/build_info.h\"

veltrane::api::BuildInfo veltrane::api::ThisBuild() {
  return {\"${date}\", ${checkout}};
}
")
