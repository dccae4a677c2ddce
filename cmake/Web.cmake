# The WebAssembly build, with Debian's emscripten (preset "web"; tools/web.sh installs the
# toolchain and builds Bullet into DUEL_WEB_DEPS first). Same sources as the desktop, less the
# desktop back end: a source that includes SDL, OpenGL, the window or process spawning
# (<spawn.h>) is the desktop's, and
# Web*.cpp files stand in for it. For now this makes the headless game (the bot, under node);
# the page's window, renderer, input and sound come with the web back end.

set(DUEL_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Bullet and the header folder made by tools/web.sh")
set(_bullet "${DUEL_WEB_DEPS}/bullet/install")
if(NOT EXISTS "${_bullet}/.built")
  message(FATAL_ERROR "No WebAssembly Bullet in ${_bullet}: run tools/web.sh's duel_web_prepare (./test does)")
endif()

# Headers: Bullet's, and a folder that links only glm, nlohmann and stb, never the host's
# /usr/include (its C headers are glibc's).
add_library(duel_web_deps INTERFACE)
target_include_directories(duel_web_deps SYSTEM INTERFACE
  "${_bullet}/include/bullet" "${DUEL_WEB_DEPS}/include" "${DUEL_WEB_DEPS}/include/stb")
foreach(lib BulletDynamics BulletCollision LinearMath)
  add_library(duel_web_${lib} STATIC IMPORTED)
  set_target_properties(duel_web_${lib} PROPERTIES IMPORTED_LOCATION "${_bullet}/lib/lib${lib}.a")
  target_link_libraries(duel_web_deps INTERFACE duel_web_${lib})
endforeach()
# The game catches exceptions (a damaged save, a bad level file): emscripten's are off by default.
target_compile_options(duel_web_deps INTERFACE -fexceptions)
target_link_options(duel_web_deps INTERFACE -fexceptions)

# This clang (14) warns that the Coroutines TS library it has is going away: it is the one
# there is (platform/util/Coroutine.h). Its class/struct tag check matters only to
# Microsoft's ABI, which no build of the game uses.
set(DUEL_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter -Wno-deprecated-experimental-coroutine
  -Wno-mismatched-tags)

# The sources of the given folders that the web build compiles.
function(duel_web_sources out)
  set(srcs)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    foreach(f ${found})
      if(f MATCHES "/src/platform/window/")
        continue()
      endif()
      file(STRINGS "${f}" desktop REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL|GL/|spawn\\.h|platform/render/(GL|GLUtil|RendererImpl)\\.h|platform/window/)")
      if(desktop)
        continue()
      endif()
      list(APPEND srcs ${f})
    endforeach()
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(duel_web_library name)
  duel_web_sources(srcs ${ARGN})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${DUEL_WARNINGS})
endfunction()

duel_web_library(duel_platform platform)
target_link_libraries(duel_platform PUBLIC duel_web_deps)
include(cmake/FloatTrig.cmake)
duel_float_trig(duel_platform)

duel_web_library(duel_gamelib core duel fighters progression ui services)
target_link_libraries(duel_gamelib PUBLIC duel_platform)

duel_web_library(duel_content content)
target_link_libraries(duel_content PUBLIC duel_gamelib)
# The authored levels, built in as on the desktop (the same generated source).
set(DUEL_LEVELS_JSON ${CMAKE_SOURCE_DIR}/data/levels.json)
set(DUEL_LEVELS_CPP ${CMAKE_BINARY_DIR}/generated/content/BuiltInLevels.cpp)
add_custom_command(OUTPUT ${DUEL_LEVELS_CPP}
  COMMAND ${CMAKE_COMMAND} -DIN=${DUEL_LEVELS_JSON} -DOUT=${DUEL_LEVELS_CPP} -DNAMESPACE=content
          -DNAME=BuiltInLevelsJson -DLABEL=data/levels.json -P ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
  DEPENDS ${DUEL_LEVELS_JSON} ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
  COMMENT "Building data/levels.json into the game")
target_sources(duel_content PRIVATE ${DUEL_LEVELS_CPP})

# The headless game under node: the host's files as they are (NODERAWFS), so --data-dir is the
# same path as on the desktop; the module compiled at start-up
# (node's fetch cannot read a file path, which this emscripten's loader would try).
duel_web_sources(duel_srcs app/duel)
add_executable(duel ${duel_srcs})
target_compile_options(duel PRIVATE ${DUEL_WARNINGS})
target_link_libraries(duel PRIVATE duel_content)
target_link_options(duel PRIVATE
  "SHELL:-s ENVIRONMENT=node" "SHELL:-s NODERAWFS=1" "SHELL:-s WASM_ASYNC_COMPILATION=0"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1" "SHELL:-s EXIT_RUNTIME=1")
