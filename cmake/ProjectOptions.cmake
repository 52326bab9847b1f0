# Warning set, -Werror switch and sanitizer switch shared by every target of the project.
option(JOINFORM_WERROR "Treat warnings as errors" OFF)
# SANITIZE=ON builds with AddressSanitizer and UndefinedBehaviorSanitizer, SANITIZE=thread with
# ThreadSanitizer (the two cannot share a build).
set(SANITIZE OFF CACHE STRING "ON (address and undefined behaviour), thread, or OFF")
option(FUZZ "Build the libFuzzer targets (needs clang)" OFF)

add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_20)
target_compile_options(project_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wold-style-cast -Wmissing-declarations
    -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough -Wformat=2 -Wundef
    -Wnull-dereference -Wcast-qual)
if(JOINFORM_WERROR)
    target_compile_options(project_options INTERFACE -Werror)
endif()
if(SANITIZE STREQUAL "thread")
    target_compile_options(project_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(project_options INTERFACE -fsanitize=thread)
elseif(SANITIZE)
    target_compile_options(project_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()
if(FUZZ)
    target_compile_options(project_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

# Gives target an include root of its own, in the build tree, that holds only the target's
# source folder under the folder's name: its users write "ripshow/reader.h" and see nothing
# else of the source tree, as they would through the whole source root.
function(add_own_include_root target)
    get_filename_component(folder_name ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder_name} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()
