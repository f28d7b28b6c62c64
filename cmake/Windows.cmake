# The Windows build, cross-built on Debian with MinGW-w64 (cmake/MinGW-w64.cmake,
# driven by scripts/build-windows.sh). Programs are linked statically: one
# .exe each, no DLL beside it.

set(QUARZWELL_TARGET_LIBS "" CACHE PATH
    "libpng and libjpeg built for Windows (include/, lib/), as scripts/build-windows.sh makes them")
set(QUARZWELL_HOST_BUILD "" CACHE PATH
    "A build of this project for the build machine: the artwork and the release file are taken from it")
if(NOT EXISTS "${QUARZWELL_TARGET_LIBS}/lib/libjpeg.a" OR NOT EXISTS "${QUARZWELL_HOST_BUILD}/CMakeCache.txt")
    message(FATAL_ERROR "The Windows build needs QUARZWELL_TARGET_LIBS and QUARZWELL_HOST_BUILD: "
                        "use scripts/build-windows.sh")
endif()

# JUCE's GUI module has more sections than an object file holds by default.
add_compile_options(-Wa,-mbig-obj)
add_link_options(-static -static-libgcc -static-libstdc++)
# Console programs get the MinGW default entry; the window program is marked
# as a GUI program by juce_add_gui_app (WIN32).

# Windows' wide-character APIs everywhere (JUCE expects them).
add_compile_definitions(UNICODE _UNICODE NOMINMAX)

# quarzwell_windows_juce(CORE GUI): what JUCE's two libraries need on Windows:
# Windows' own libraries, and the image libraries built for the target.
function(quarzwell_windows_juce core gui)
    target_link_libraries(${core} PUBLIC
        winmm ws2_32 wininet version shlwapi ole32 oleaut32 uuid imm32 comdlg32 rpcrt4 comctl32
        gdi32 user32 advapi32 shell32 setupapi z)
    target_include_directories(${gui} PRIVATE "${QUARZWELL_TARGET_LIBS}/include")
    target_link_libraries(${gui} PUBLIC
        "${QUARZWELL_TARGET_LIBS}/lib/libpng16.a" "${QUARZWELL_TARGET_LIBS}/lib/libjpeg.a" z dxgi dwmapi)
endfunction()

# quarzwell_build_machine_tool(TARGET PATH): a program that the build runs
# (the artwork generator, the release file writer), taken from the build
# machine's build at PATH within it.
function(quarzwell_build_machine_tool target path)
    add_executable(${target} IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${QUARZWELL_HOST_BUILD}/${path}")
endfunction()

# CLI11 is header-only; its Debian headers sit in /usr/include, which a
# Windows compiler must never search: a copy of them alone.
set(cli11_copy "${CMAKE_BINARY_DIR}/cli11-include")
file(COPY /usr/include/CLI DESTINATION "${cli11_copy}")
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${cli11_copy}")
set(CLI11_FOUND TRUE)

# GoogleTest from Debian's sources, built for the target.
function(quarzwell_windows_googletest)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL) # GTest::gtest, GTest::gmock
endfunction()
