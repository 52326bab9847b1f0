# The WebAssembly build: the renderer's libraries as they are, the web front end, and the
# renderer's unit tests run under Node. Included from the top-level list when emcmake is in use.
#
# The build-time converters (the 8 x 8 font and the stroked fonts) must run on the build
# machine, so they are taken from a native build: JOINFORM_HOST_TOOLS names its bin folder.
set(JOINFORM_HOST_TOOLS "" CACHE PATH "bin folder of a native build, for bitmapfont and fontconv")
if(NOT JOINFORM_HOST_TOOLS OR NOT EXISTS ${JOINFORM_HOST_TOOLS}/bitmapfont
        OR NOT EXISTS ${JOINFORM_HOST_TOOLS}/fontconv)
    message(FATAL_ERROR "A WebAssembly build needs the native build's converters: set "
        "JOINFORM_HOST_TOOLS to a folder holding bitmapfont and fontconv "
        "(sh scripts/build-web.sh does).")
endif()

# Exceptions carry a program's exit to its entry; without them a throw reaches JavaScript as a
# bare number.
target_compile_options(project_options INTERFACE -fexceptions)
target_link_options(project_options INTERFACE -fexceptions)

add_folder(platform/pc)
add_folder(platform/console)
add_folder(platform/dos)
add_folder(tools/bitmapfont)
add_folder(tools/fontconv)
add_folder(platform/graph)
add_folder(frontends/frame)
add_folder(frontends/headless)
add_folder(ripshow)
add_folder(frontends/web)

if(BUILD_TESTING)
    # The tests run under the machine's Node. emcmake's own choice of flags
    # (--experimental-wasm-threads) is refused by Node 20, and Node's fetch must stay off for
    # this emscripten's output to load.
    find_program(NODE_EXECUTABLE node REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${NODE_EXECUTABLE} --no-experimental-fetch)
    # GoogleTest from Debian's sources, built for wasm32 like the code it tests.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    include(GoogleTest)
    include(ProjectTest)
    foreach(dir platform/pc platform/console platform/graph platform/graph_fonts)
        add_subdirectory(${CMAKE_SOURCE_DIR}/tests/${dir} ${CMAKE_BINARY_DIR}/tests/${dir})
    endforeach()
endif()
