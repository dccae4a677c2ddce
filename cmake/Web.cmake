# The WebAssembly build, with Debian's emscripten (preset "web"; tools/web.sh installs the
# toolchain and builds Bullet into DUEL_WEB_DEPS first). Same sources as the desktop, less the
# desktop back end: src/platform/desktop (the SDL window) and a source that includes SDL,
# desktop OpenGL or process spawning (<spawn.h>); Web*.cpp files (src/platform/web and a few beside their interfaces) stand in
# for it. Two programs: the headless game under node (the bot, for the parity check)
# and the page (build/web/game/page: the game on a canvas, the files a browser loads).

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
      if(f MATCHES "/src/platform/desktop/")
        continue()
      endif()
      file(STRINGS "${f}" desktop REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL|GL/|spawn\\.h)")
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

duel_web_library(duel_gamelib base account services pool progression fighters world ui duel rewards flow)
target_link_libraries(duel_gamelib PUBLIC duel_platform)

duel_web_library(duel_content content)
target_link_libraries(duel_content PUBLIC duel_gamelib)
# The authored levels, built in as on the desktop (the same generated source).
include(cmake/BuiltInData.cmake)
duel_build_in(duel_content data/levels.json BuiltInLevels)
duel_build_in(duel_content data/generator.json BuiltInGenerator)
# The player profiles of the headless bot, built in the same way.
duel_build_in(duel_content data/profiles.json BuiltInProfiles)

# The headless game under node: the host's files as they are (NODERAWFS), so --data-dir is the
# same path as on the desktop; the module compiled at start-up
# (node's fetch cannot read a file path, which this emscripten's loader would try).
duel_web_sources(duel_srcs app/duel)
# main.cpp is the desktop's entry point (its window loop, and what it does when the X display
# goes: LostDisplay.cpp); WebMain.cpp is this one's.
list(FILTER duel_srcs EXCLUDE REGEX "/src/app/duel/(main|LostDisplay)\\.cpp$")
add_executable(duel ${duel_srcs})
target_compile_options(duel PRIVATE ${DUEL_WARNINGS})
target_link_libraries(duel PRIVATE duel_content)
target_link_options(duel PRIVATE
  "SHELL:-s ENVIRONMENT=node" "SHELL:-s NODERAWFS=1" "SHELL:-s WASM_ASYNC_COMPILATION=0"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1" "SHELL:-s EXIT_RUNTIME=1")

# The page: the game on a canvas with WebGL2, touch and mouse, Web Audio and IndexedDB. Its
# files (the module, the page, the manifest, the icons, the service worker) are gathered in
# build/web/game/page, which is what a server serves.
set(DUEL_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
set(DUEL_PAGE_SRC ${CMAKE_SOURCE_DIR}/src/app/page)
find_path(DUEL_FONT_DIR DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/TTF
  /usr/share/fonts/dejavu NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# The page carries only the glyphs the game can show (Latin-1 and common punctuation): the
# whole fonts are 1.4 MB, nearly half of the download, for alphabets the game never writes.
# Debian's fontTools cuts them (python3-fonttools, for the system's python3).
find_program(DUEL_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
execute_process(COMMAND ${DUEL_SYSTEM_PYTHON3} -c "import fontTools.subset" RESULT_VARIABLE _no_fonttools
  OUTPUT_QUIET ERROR_QUIET)
if(_no_fonttools)
  message(FATAL_ERROR "${DUEL_SYSTEM_PYTHON3} has no fontTools: apt-get install python3-fonttools (tools/web.sh does)")
endif()
set(DUEL_FONT_GLYPHS "U+0020-007E,U+00A0-00FF,U+2010-2027,U+2030-203A,U+20AC,U+2122,U+2190-2193,U+2212,U+FFFD")
set(DUEL_PAGE_FONTS)
foreach(font DejaVuSans DejaVuSans-Bold)
  set(out ${CMAKE_BINARY_DIR}/fonts/${font}.ttf)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
    COMMAND ${DUEL_SYSTEM_PYTHON3} -m fontTools.subset ${DUEL_FONT_DIR}/${font}.ttf --output-file=${out}
            --unicodes=${DUEL_FONT_GLYPHS} --layout-features=* --no-hinting
    DEPENDS ${DUEL_FONT_DIR}/${font}.ttf
    COMMENT "Cutting ${font} to the game's glyphs" VERBATIM)
  list(APPEND DUEL_PAGE_FONTS ${out})
endforeach()
add_custom_target(duel_page_fonts DEPENDS ${DUEL_PAGE_FONTS})
add_executable(duel_page ${DUEL_PAGE_SRC}/WebPage.cpp ${CMAKE_SOURCE_DIR}/src/app/duel/Headless.cpp
  ${CMAKE_SOURCE_DIR}/src/app/duel/Options.cpp)
target_compile_options(duel_page PRIVATE ${DUEL_WARNINGS})
target_link_libraries(duel_page PRIVATE duel_content)
set_target_properties(duel_page PROPERTIES OUTPUT_NAME duel RUNTIME_OUTPUT_DIRECTORY ${DUEL_PAGE_DIR})
# The fonts go into the module's file system where the renderer looks for them on Linux.
target_link_options(duel_page PRIVATE
  "SHELL:-s ENVIRONMENT=web" "SHELL:-s MIN_WEBGL_VERSION=2" "SHELL:-s MAX_WEBGL_VERSION=2"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1" "SHELL:-s INITIAL_MEMORY=67108864" -lidbfs.js
  "SHELL:-s EXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS','UTF8ToString']"
  "SHELL:--embed-file ${CMAKE_BINARY_DIR}/fonts/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "SHELL:--embed-file ${CMAKE_BINARY_DIR}/fonts/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
add_dependencies(duel_page duel_page_fonts)
set_property(TARGET duel_page APPEND PROPERTY LINK_DEPENDS ${DUEL_PAGE_FONTS})

# The home-screen icons, drawn by the game's own picture code (run under node at build time).
add_executable(duel_icons ${DUEL_PAGE_SRC}/WebIcons.cpp)
target_compile_options(duel_icons PRIVATE ${DUEL_WARNINGS})
target_link_libraries(duel_icons PRIVATE duel_content)
target_link_options(duel_icons PRIVATE "SHELL:-s ENVIRONMENT=node" "SHELL:-s NODERAWFS=1"
  "SHELL:-s WASM_ASYNC_COMPILATION=0" "SHELL:-s ALLOW_MEMORY_GROWTH=1" "SHELL:-s EXIT_RUNTIME=1")
find_program(DUEL_NODE node NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(DUEL_ICONS ${DUEL_PAGE_DIR}/icon-192.png ${DUEL_PAGE_DIR}/icon-512.png)
add_custom_command(OUTPUT ${DUEL_ICONS}
  COMMAND ${DUEL_NODE} $<TARGET_FILE:duel_icons> ${DUEL_PAGE_DIR}
  DEPENDS duel_icons
  COMMENT "Drawing the page's icons")

# The page's files, and the service worker with a version made from all of them, so that a new
# build replaces what a browser kept. The page learns the module's size (for its bar) from
# index.html, and the module and its script get gzip copies beside them, which the server sends
# to a browser that takes them.
set(DUEL_PAGE_STATIC page.js page.css manifest.webmanifest)
set(DUEL_PAGE_COPIES)
foreach(f ${DUEL_PAGE_STATIC})
  add_custom_command(OUTPUT ${DUEL_PAGE_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${DUEL_PAGE_SRC}/${f} ${DUEL_PAGE_DIR}/${f}
    DEPENDS ${DUEL_PAGE_SRC}/${f})
  list(APPEND DUEL_PAGE_COPIES ${DUEL_PAGE_DIR}/${f})
endforeach()
add_custom_command(OUTPUT ${DUEL_PAGE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -DWASM=${DUEL_PAGE_DIR}/duel.wasm -DIN=${DUEL_PAGE_SRC}/index.html
          -DOUT=${DUEL_PAGE_DIR}/index.html -P ${CMAKE_SOURCE_DIR}/cmake/WebIndex.cmake
  DEPENDS duel_page ${DUEL_PAGE_SRC}/index.html ${CMAKE_SOURCE_DIR}/cmake/WebIndex.cmake
  COMMENT "Writing the page's index.html")
find_program(DUEL_GZIP gzip REQUIRED)
set(DUEL_PAGE_GZIP)
foreach(f duel.wasm duel.js)
  add_custom_command(OUTPUT ${DUEL_PAGE_DIR}/${f}.gz
    COMMAND ${DUEL_GZIP} -9 -n -k -f ${DUEL_PAGE_DIR}/${f}
    DEPENDS duel_page
    COMMENT "Compressing ${f}")
  list(APPEND DUEL_PAGE_GZIP ${DUEL_PAGE_DIR}/${f}.gz)
endforeach()
add_custom_command(OUTPUT ${DUEL_PAGE_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DDIR=${DUEL_PAGE_DIR} -DIN=${DUEL_PAGE_SRC}/sw.js -DOUT=${DUEL_PAGE_DIR}/sw.js
          -DFILES=duel.js,duel.wasm,index.html,page.js,page.css,manifest.webmanifest,icon-192.png,icon-512.png
          -P ${CMAKE_SOURCE_DIR}/cmake/WebServiceWorker.cmake
  DEPENDS duel_page ${DUEL_PAGE_COPIES} ${DUEL_PAGE_DIR}/index.html ${DUEL_ICONS} ${DUEL_PAGE_SRC}/sw.js
          ${CMAKE_SOURCE_DIR}/cmake/WebServiceWorker.cmake
  COMMENT "Versioning the page's service worker")
add_custom_target(page ALL DEPENDS ${DUEL_PAGE_DIR}/sw.js ${DUEL_PAGE_GZIP})
