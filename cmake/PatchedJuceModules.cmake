# JUCE's modules are compiled from a copy of Debian's sources
# (juce-modules-source) made in the build folder, with our patches in
# cmake/juce-patches/ applied. find_package(JUCE) and its tooling (juceaide,
# juce_add_gui_app, juce_add_binary_data) stay as they are: only the module
# targets are pointed at the patched copy.
#
# Call once, after find_package(JUCE), from any build of the project (the
# Windows cross-build included). Fails the configure when a patch does not
# apply, naming it.
function(quarzwell_use_patched_juce_modules)
    find_program(QUARZWELL_PATCH_PROGRAM patch REQUIRED)
    set(source "${JUCE_MODULES_DIR}")
    set(copy "${CMAKE_BINARY_DIR}/juce-modules")
    file(GLOB patches "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches/*.patch")
    list(SORT patches)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

    # The copy is made again only when the sources or the patches change, so
    # that a configure does not make every JUCE object out of date.
    set(fingerprint "${source}")
    foreach(patch IN LISTS patches)
        file(SHA256 "${patch}" hash)
        string(APPEND fingerprint ";${patch}=${hash}")
    endforeach()
    file(GLOB_RECURSE source_files "${source}/*")
    list(LENGTH source_files source_file_count)
    string(APPEND fingerprint ";files=${source_file_count}")
    string(SHA256 fingerprint "${fingerprint}")

    set(stamp "${copy}/.quarzwell-patched")
    set(made "")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" made)
    endif()
    if(NOT made STREQUAL fingerprint)
        message(STATUS "JUCE modules: copying ${source} and applying our patches")
        set(staging "${copy}.staging")
        file(REMOVE_RECURSE "${staging}")
        file(COPY "${source}/" DESTINATION "${staging}")
        foreach(patch IN LISTS patches)
            execute_process(
                COMMAND "${QUARZWELL_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                        -i "${patch}"
                WORKING_DIRECTORY "${staging}"
                RESULT_VARIABLE failed
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
            if(failed)
                file(REMOVE_RECURSE "${staging}")
                message(FATAL_ERROR "The JUCE patch ${patch} does not apply to ${source}:\n${output}")
            endif()
        endforeach()
        # Only the files that changed are replaced, so that a new patch makes
        # out of date only the objects that include them.
        if(NOT EXISTS "${copy}")
            file(RENAME "${staging}" "${copy}")
        else()
            file(GLOB_RECURSE staged RELATIVE "${staging}" "${staging}/*")
            foreach(file IN LISTS staged)
                get_filename_component(folder "${copy}/${file}" DIRECTORY)
                file(MAKE_DIRECTORY "${folder}")
                file(COPY_FILE "${staging}/${file}" "${copy}/${file}" ONLY_IF_DIFFERENT)
            endforeach()
            file(REMOVE_RECURSE "${staging}")
        endif()
        file(WRITE "${stamp}" "${fingerprint}")
    endif()

    get_property(modules GLOBAL PROPERTY _juce_module_names)
    foreach(module IN LISTS modules)
        foreach(property IN ITEMS INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_JUCE_MODULE_SOURCES
                                  INTERFACE_JUCE_MODULE_HEADERS INTERFACE_JUCE_MODULE_PATH)
            get_target_property(value ${module} ${property})
            if(value)
                string(REPLACE "${source}" "${copy}" value "${value}")
                set_target_properties(${module} PROPERTIES ${property} "${value}")
            endif()
        endforeach()
    endforeach()
    set(QUARZWELL_JUCE_MODULES_DIR "${copy}" PARENT_SCOPE)
endfunction()

# A static library holding the JUCE modules named (each compiled once, here),
# which hands their include folders, definitions and system libraries on to
# whatever links it. The modules they depend on come from the libraries given
# after LINKS, not compiled again. Each module's own JUCE_MODULE_AVAILABLE_*
# definition goes with its library, so a translation unit sees the modules it
# can link.
function(quarzwell_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;LINKS" ${ARGN})
    get_property(all_modules GLOBAL PROPERTY _juce_module_names)
    add_library(${name} STATIC)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    foreach(module IN LISTS ARG_MODULES)
        get_target_property(sources ${module} INTERFACE_SOURCES)
        target_sources(${name} PRIVATE ${sources})
        foreach(property IN ITEMS INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_FEATURES LINK_OPTIONS)
            get_target_property(value ${module} INTERFACE_${property})
            if(value)
                set_property(TARGET ${name} APPEND PROPERTY INTERFACE_${property} "${value}")
                set_property(TARGET ${name} APPEND PROPERTY ${property} "${value}")
            endif()
        endforeach()
        get_target_property(options ${module} INTERFACE_COMPILE_OPTIONS)
        if(options)
            target_compile_options(${name} PRIVATE ${options})
        endif()
        get_target_property(libraries ${module} INTERFACE_LINK_LIBRARIES)
        foreach(library IN LISTS libraries)
            string(REGEX REPLACE "^juce::" "" bare "${library}")
            if(NOT bare IN_LIST all_modules)
                target_link_libraries(${name} PUBLIC ${library})
            endif()
        endforeach()
    endforeach()
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
