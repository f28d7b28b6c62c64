# JUCE's modules, compiled once from the patched copy (PatchedJuceModules.cmake)
# into two static libraries that every target of the project links:
#
#   quarzwell_juce_core  core, events, data structures, audio basics and
#                        devices: all the command-line tool and the simulator
#                        link, so that they carry no window code;
#   quarzwell_juce_gui   graphics, GUI basics and extras on top of it: whatever
#                        shows a window.
#
# Each module's JUCE_MODULE_AVAILABLE_* definition goes with its library, so the
# core modules are compiled without the GUI ones available. That is consistent
# (the one-definition rule holds) because, in the modules we build, these
# definitions only add includes and declarations in headers (juce_audio_devices.h
# includes juce_graphics.h when it is there) and otherwise select code inside
# the modules' own .cpp files, which are compiled once. The configuration below
# is the same for every translation unit.
include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuceModules.cmake)
quarzwell_use_patched_juce_modules()

quarzwell_add_juce_library(quarzwell_juce_core
    MODULES juce_core juce_events juce_data_structures juce_audio_basics juce_audio_devices)
target_link_libraries(quarzwell_juce_core PUBLIC
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)
target_compile_definitions(quarzwell_juce_core PUBLIC
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_XRANDR=1)

quarzwell_add_juce_library(quarzwell_juce_gui
    MODULES juce_graphics juce_gui_basics juce_gui_extra
    LINKS quarzwell_juce_core
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS) # Debian's JUCE decodes images with the system libpng and libjpeg
