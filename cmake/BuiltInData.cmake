# duel_build_in(TARGET FILE NAME): builds the data file FILE (a path under the source folder)
# into TARGET as a generated source holding content::NAMEJson, rebuilt whenever the file changes.
# The desktop and the web build share it, so both carry the same built-in copy.
function(duel_build_in target file name)
  set(in ${CMAKE_SOURCE_DIR}/${file})
  set(out ${CMAKE_BINARY_DIR}/generated/content/${name}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${in} -DOUT=${out} -DNAMESPACE=content
            -DNAME=${name}Json -DLABEL=${file} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${in} ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
    COMMENT "Building ${file} into the game")
  target_sources(${target} PRIVATE ${out})
endfunction()
