# tovan_embed_files(OUT_CPP SYMBOL_PREFIX FILE...)
# Writes a C++ source that holds each file's bytes:
#   extern const unsigned char <prefix><index>[]; extern const size_t <prefix><index>_size;
# in the order given. Rebuilt when a file changes.
function(tovan_embed_files out_cpp prefix)
  set(files ${ARGN})
  # A file not made yet (the footer images before their first rendering) embeds as empty.
  set(existing)
  foreach(f IN LISTS files)
    if(EXISTS ${f})
      list(APPEND existing ${f})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out_cpp} -DPREFIX=${prefix} "-DFILES=${files}"
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedScript.cmake
    DEPENDS ${existing} ${PROJECT_SOURCE_DIR}/cmake/EmbedScript.cmake
    COMMENT "Embedding ${prefix} assets"
    VERBATIM)
endfunction()
