# cmake --install: the programs in bin/, the viewer's window and terminal modules in lib/ripshow/,
# its fonts and sample pictures in its data directory (share/ripshow/FONTS and share/ripshow/RIP),
# a man page for each program.
#
# In the build tree the viewer finds FONTS/ and RIP/ beside its executable (bin/). An installed
# copy looks there first and then in share/ripshow/ under the same prefix, found from the
# executable's own path (bin/../share/ripshow/), so the install can be moved as a whole.

set(RIPSHOW_DATA_DIR ${CMAKE_INSTALL_DATADIR}/ripshow)

foreach(program joinform ripshow rip2png)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

# The window and terminal modules of the viewer, which it looks for in ../lib/ripshow from its
# own folder.
foreach(module ripshow_window ripshow_terminal)
    if(TARGET ${module})
        install(TARGETS ${module} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/ripshow)
    endif()
endforeach()

# The stroked fonts are generated at build time (tools/fontconv) with their NOTICE.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/FONTS/
    DESTINATION ${RIPSHOW_DATA_DIR}/FONTS
    OPTIONAL
    FILES_MATCHING PATTERN "*.CHR" PATTERN "NOTICE")

install(DIRECTORY ${CMAKE_SOURCE_DIR}/RIP/
    DESTINATION ${RIPSHOW_DATA_DIR}/RIP
    FILES_MATCHING PATTERN "*.RIP" PATTERN "*.rip")

set(man_pages)
foreach(program joinform ripshow rip2png)
    if(TARGET ${program} AND EXISTS ${CMAKE_SOURCE_DIR}/man/${program}.1)
        list(APPEND man_pages ${CMAKE_SOURCE_DIR}/man/${program}.1)
    endif()
endforeach()
if(man_pages)
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The renderer for other programs: the header ripshow/render.h, one static library
# (libripshow.a) holding the renderer and every library of ours it links, and ripshow.pc, so
# that `c++ -std=c++20 app.cpp $(pkg-config --cflags --libs ripshow)` builds a program.
if(TARGET ripshow_embedded)
    install(TARGETS ripshow_embedded ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/ripshow/render.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ripshow)
    configure_file(${CMAKE_SOURCE_DIR}/ripshow/ripshow.pc.in ${CMAKE_BINARY_DIR}/ripshow.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/ripshow.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
