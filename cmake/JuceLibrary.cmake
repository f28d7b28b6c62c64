# JUCE's modules are compiled once, into one static library that every target
# of the project links. Each JUCE target would otherwise compile them again.
add_library(quarzwell_juce STATIC)
target_link_libraries(quarzwell_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
# Debian's JUCE decodes images with the system's libpng and libjpeg.
if(WIN32)
    quarzwell_windows_juce(quarzwell_juce) # cmake/Windows.cmake
else()
    target_link_libraries(quarzwell_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_compile_definitions(quarzwell_juce PUBLIC JUCE_USE_XRANDR=1)
endif()
target_compile_definitions(quarzwell_juce PUBLIC
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_REPORT_APP_USAGE=0)
# The module targets are linked PRIVATE so that their sources compile here
# only; their include folders and definitions are handed on to our users.
target_include_directories(quarzwell_juce INTERFACE
    $<TARGET_PROPERTY:quarzwell_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(quarzwell_juce INTERFACE
    $<TARGET_PROPERTY:quarzwell_juce,COMPILE_DEFINITIONS>)
set_target_properties(quarzwell_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
