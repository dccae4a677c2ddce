# The program's own float trigonometry (src/platform/math/FloatTrig.c), in both builds. The
# linker is asked for sinf first thing, so that it takes the library's object (and with it all
# of these functions) before it reaches the C library, for every program that links `target`.
# Built without builtins so that the compiler cannot turn a function back into itself.
function(duel_float_trig target)
  set(src ${CMAKE_SOURCE_DIR}/src/platform/math/FloatTrig.c)
  target_sources(${target} PRIVATE ${src})
  set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-fno-builtin")
  target_link_options(${target} INTERFACE "LINKER:--undefined=sinf")
endfunction()
