# veltrane_embed(<target> FUNCTION <qualified name> ROOT <folder> FILES <relative path>...)
#
# Compresses the files and compiles them into the target. Defines the function
#   std::span<const veltrane::EmbeddedFile> <name>();
# which lists them under their relative paths (see src/base/embedded.h).
function(veltrane_embed target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FUNCTION;ROOT" "FILES")
  string(MAKE_C_IDENTIFIER "${arg_FUNCTION}" id)
  string(REGEX MATCH "^(.*)::(.*)$" _ "${arg_FUNCTION}")
  set(namespace "${CMAKE_MATCH_1}")
  set(function "${CMAKE_MATCH_2}")
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${id}")

  foreach(name IN LISTS arg_FILES)
    string(MAKE_C_IDENTIFIER "${id}_${name}" symbol)
    set(archive "${folder}/${symbol}.gz")
    add_custom_command(
      OUTPUT "${archive}"
      COMMAND gzip -9 --no-name --stdout "${arg_ROOT}/${name}" > "${archive}"
      DEPENDS "${arg_ROOT}/${name}"
      COMMENT "Compressing ${name}")
    list(APPEND archives "${archive}")
    string(APPEND blobs "EMBED(${symbol}, \"${archive}\");\n")
    string(APPEND entries "      {\"${name}\", {${symbol}, ${symbol}_end}},\n")
  endforeach()

  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embedded.cpp.in" "${folder}/files.cpp" @ONLY)
  set_source_files_properties("${folder}/files.cpp" PROPERTIES OBJECT_DEPENDS "${archives}")
  target_sources(${target} PRIVATE "${folder}/files.cpp")
endfunction()
