# The browser build (emscripten): included by the top-level CMakeLists.txt before it looks for the
# libraries. scripts/build-web.sh configures it with the library prefix that it fills from Debian's
# source packages (-DCMAKE_FIND_ROOT_PATH=prefix -DTUMBLET_WEB_DEPS=prefix).
#
# Everything that differs on the web is here:
#   - library look-ups: the prefix's static SDL add-ons (aliases for their *-static targets), empty
#     ICU and fontconfig answers (cmake/web/Find*.cmake: the web forms of number format and font
#     look-up use neither), asio's headers copied into the prefix;
#   - compile and link flags: exceptions on, no threads, memory that grows, whole archives;
#   - the page: tumblet.js / .wasm / .data with the title menu's assets and the subset fonts
#     packaged, the other scenes' packs, the page, its service worker, manifest and icons, and the
#     font fetched later, written to the site folder under hashed names with .gz and .br copies
#     (target tumblet_web_site);
#   - tumblet_node: the same game for node with the host's files (headless runs, the dump check);
#   - the unit test programs run under node (scripts/test-web.sh).

set(TUMBLET_WEB_DEPS "" CACHE PATH "The prefix of the libraries built for the web (scripts/build-web.sh)")
set(TUMBLET_WEB_SITE "${CMAKE_BINARY_DIR}/site" CACHE PATH "The folder the page, code and data are copied to")
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/web)

# Exceptions are off by default in emscripten; the game uses them. The WebAssembly instructions for
# them (every browser of the last years and node 17 on run them) instead of emscripten's emulation,
# which calls every function that may throw through JavaScript: smaller and faster code.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1)

# The page's code is optimised for size (-Os, also for wasm-opt at the link): every player downloads
# it before the first frame. The frame's hot paths stay at -O3: the libraries of the prefix (Box2D,
# the font and image libraries) and the engine's core, physics and drawing (tumblet_web_finish).
foreach(lang IN ITEMS C CXX)
  string(REGEX REPLACE "-O[0-9sz]" "-Os" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
endforeach()

# CMake has no whole-archive link feature for this platform: the linker's own flags.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# Programs run under node: node 20 refuses emcmake's default flag; fetch off so that the file system
# of the host is read directly.
find_program(TUMBLET_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TUMBLET_NODE};--no-experimental-fetch" CACHE STRING "" FORCE)
# Test programs are listed when ctest runs, not by running node after each link.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# The unit tests' GoogleTest (Debian's sources, as the prefix's copy is made) is built here with
# the flags above: the prefix's copy would carry another form of exceptions, which cannot link with
# the game's. cmake/web/FindGTest.cmake finds these targets.
if(TUMBLET_BUILD_TESTS)
  set(TUMBLET_WEB_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources (libgtest-dev)")
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${TUMBLET_WEB_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t IN ITEMS gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
endif()

# harfbuzz's package config asks for Threads; SDL2_image's names JPEG and PNG although its own stb
# reader loads both.
find_package(Threads)
foreach(t IN ITEMS JPEG::JPEG PNG::PNG)
  if(NOT TARGET ${t})
    add_library(${t} INTERFACE IMPORTED)
  endif()
endforeach()

# The static SDL add-ons export only *-static targets.
find_package(SDL2 REQUIRED)
foreach(lib IN ITEMS SDL2_ttf SDL2_mixer SDL2_image)
  find_package(${lib} REQUIRED)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} INTERFACE IMPORTED)
    target_link_libraries(${lib}::${lib} INTERFACE ${lib}::${lib}-static)
  endif()
endforeach()

set(TUMBLET_WEB_DIR ${PROJECT_SOURCE_DIR}/web)

# The fonts: subset to the characters of the assets (web/make-fonts.py); the whole CJK font is a
# second file that the page fetches once the game runs, for texts that arrive at run time.
set(TUMBLET_WEB_FONTS ${CMAKE_BINARY_DIR}/web-fonts)
file(GLOB_RECURSE TUMBLET_WEB_TEXT_ASSETS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/assets/*.json ${PROJECT_SOURCE_DIR}/assets/*.txt ${PROJECT_SOURCE_DIR}/assets/*.xml
  ${PROJECT_SOURCE_DIR}/assets/*.tmx ${PROJECT_SOURCE_DIR}/assets/*.tsx ${PROJECT_SOURCE_DIR}/assets/*.csv)
add_custom_command(
  OUTPUT ${TUMBLET_WEB_FONTS}/packaged/.stamp
  COMMAND python3 ${TUMBLET_WEB_DIR}/make-fonts.py --assets ${PROJECT_SOURCE_DIR}/assets
          --out ${TUMBLET_WEB_FONTS}/packaged --full ${TUMBLET_WEB_FONTS}/full
  COMMAND ${CMAKE_COMMAND} -E touch ${TUMBLET_WEB_FONTS}/packaged/.stamp
  DEPENDS ${TUMBLET_WEB_DIR}/make-fonts.py ${TUMBLET_WEB_TEXT_ASSETS}
  COMMENT "Subsetting the fonts to the characters of the assets"
  VERBATIM)
add_custom_target(tumblet_web_fonts DEPENDS ${TUMBLET_WEB_FONTS}/packaged/.stamp)

# The assets split into the title menu's first download (packs/core, packaged in tumblet.data) and
# the packs fetched when their scenes are first opened (web/make-packs.py).
set(TUMBLET_WEB_PACKS ${CMAKE_BINARY_DIR}/web-packs)
file(GLOB_RECURSE TUMBLET_WEB_ALL_ASSETS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
add_custom_command(
  OUTPUT ${TUMBLET_WEB_PACKS}/packs.json
  COMMAND python3 ${TUMBLET_WEB_DIR}/make-packs.py --assets ${PROJECT_SOURCE_DIR}/assets
          --fonts ${TUMBLET_WEB_FONTS}/packaged --out ${TUMBLET_WEB_PACKS}
  DEPENDS ${TUMBLET_WEB_DIR}/make-packs.py ${TUMBLET_WEB_ALL_ASSETS} ${TUMBLET_WEB_FONTS}/packaged/.stamp
  COMMENT "Splitting the assets into the first download and the scenes' packs"
  VERBATIM)
add_custom_target(tumblet_web_packs DEPENDS ${TUMBLET_WEB_PACKS}/packs.json)
add_dependencies(tumblet_web_packs tumblet_web_fonts)

# Library functions that SDL's audio reaches only through JavaScript.
file(WRITE ${CMAKE_BINARY_DIR}/web-library-funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")

# Set up once every target exists (the end of the top-level CMakeLists.txt).
function(tumblet_web_finish)
  if(NOT TARGET tumblet)
    message(FATAL_ERROR "the web build needs the target tumblet")
  endif()
  # Only the game runs in a browser: the other programs (servers, tools) stay out of "all".
  get_property(apps DIRECTORY ${PROJECT_SOURCE_DIR}/app PROPERTY SUBDIRECTORIES)
  foreach(dir IN LISTS apps)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      if(NOT t STREQUAL "tumblet")
        set_property(TARGET ${t} PROPERTY EXCLUDE_FROM_ALL TRUE)
      endif()
    endforeach()
  endforeach()
  if(TARGET bench)
    set_property(TARGET bench PROPERTY EXCLUDE_FROM_ALL TRUE)
  endif()

  # What every frame runs, for speed (-O3 after the build type's -Os wins): objects, physics,
  # drawing. A scene full of bodies (level "1000") showed about a fifth fewer frames a second on a
  # software GPU with these at -Os; the rest (loading, UI, network, the games' own code) is smaller
  # at -Os and no slower to play.
  foreach(t IN ITEMS tumblet_core tumblet_physics tumblet_render)
    target_compile_options(${t} PRIVATE -O3)
  endforeach()

  # The page's game: assets and fonts packaged in tumblet.data, the save folder on IndexedDB,
  # the test hook of the page.
  target_sources(tumblet PRIVATE ${TUMBLET_WEB_DIR}/TestHook.cpp)
  # The page opens the window only (app/tumblet/main.cpp): the tools stay out of its code.
  target_compile_definitions(tumblet PRIVATE TUMBLET_WEB_PAGE=1)
  add_dependencies(tumblet tumblet_web_packs)
  target_link_options(tumblet PRIVATE
    -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
    "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','ccall','UTF8ToString','allocateUTF8']"
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-library-funcs.json
    "SHELL:--preload-file ${TUMBLET_WEB_PACKS}/core@/assets"
    "SHELL:--exclude-file *.stamp")
  set_property(TARGET tumblet APPEND PROPERTY LINK_DEPENDS ${TUMBLET_WEB_PACKS}/packs.json)

  # The same game for node, reading the host's files: headless runs compared with the native ones.
  get_target_property(app_sources tumblet SOURCES)
  get_target_property(app_dir tumblet SOURCE_DIR)
  set(node_sources "")
  foreach(s IN LISTS app_sources)
    if(IS_ABSOLUTE "${s}")
      list(APPEND node_sources "${s}")
    else()
      list(APPEND node_sources "${app_dir}/${s}")
    endif()
  endforeach()
  add_executable(tumblet_node ${node_sources})
  target_link_libraries(tumblet_node PRIVATE tumblet_all tumblet_warnings)
  target_link_options(tumblet_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)

  # Unit test programs read fixtures and write temporary files on the host. Those that do not apply
  # under node (web/test/node-skips.txt) stay out of "all".
  if(TARGET tumblet_test_support)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TUMBLET_WEB_DIR}/test/node-skips.txt)
    file(STRINGS ${TUMBLET_WEB_DIR}/test/node-skips.txt skipped REGEX "^program ")
    list(TRANSFORM skipped REPLACE "^program +([^ ]+).*" "\\1")
    get_property(test_targets DIRECTORY ${PROJECT_SOURCE_DIR}/tests PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS test_targets)
      if(t IN_LIST skipped)
        set_property(TARGET ${t} PROPERTY EXCLUDE_FROM_ALL TRUE)
        continue()
      endif()
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_options(${t} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
      endif()
      # Tests build and link at -O1 (the libraries they test stay optimised): wasm-opt's full
      # optimisation of two dozen programs would cost minutes of every run.
      if(type STREQUAL "EXECUTABLE" OR type STREQUAL "STATIC_LIBRARY")
        target_compile_options(${t} PRIVATE -O1)
        target_link_options(${t} PRIVATE -O1)
      endif()
    endforeach()
  endif()

  # The site: page, service worker, manifest and icons, and the code, data, packs and the
  # later-fetched font under hashed names, each with precompressed copies (web/make-site.mjs).
  set(app_out $<TARGET_FILE_DIR:tumblet>)
  add_custom_target(tumblet_web_site
    COMMAND ${TUMBLET_NODE} ${TUMBLET_WEB_DIR}/make-site.mjs ${TUMBLET_WEB_SITE} ${TUMBLET_WEB_DIR}
            ${app_out}/tumblet.js ${app_out}/tumblet.wasm ${app_out}/tumblet.data ${TUMBLET_WEB_PACKS}
            ${TUMBLET_WEB_FONTS}/full
    DEPENDS tumblet tumblet_web_packs ${TUMBLET_WEB_DIR}/index.html ${TUMBLET_WEB_DIR}/sw.js
            ${TUMBLET_WEB_DIR}/make-site.mjs ${TUMBLET_WEB_DIR}/icon.svg ${TUMBLET_WEB_DIR}/icon-maskable.svg
    COMMENT "Writing the web site to ${TUMBLET_WEB_SITE}"
    VERBATIM)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tumblet_web_finish)
