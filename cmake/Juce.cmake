# JUCE 7 from Debian's juce-modules-source: its modules are compiled once into two libraries and
# linked by every target that uses them. kleo_juce_base holds the modules without windows (files,
# XML, threads, messages, drawing into images), all that the layers below the toolkit may use;
# kleo_juce adds the window module (components, windows, the desktop) for the toolkit and above.

# kleo_use_juce(<target> [<library>...]): <target> uses JUCE through kleo_juce, or through the
# libraries given (kleo_juce_base, or ours that carry it). JUCE's module targets hand their sources
# to everything that links them, transitively; linking plainly would compile the modules again
# into each of our libraries and into everything that links them. This takes only the archives and
# their usage requirements (include paths, definitions, options).
function(kleo_use_juce target)
    set(_libs ${ARGN})
    if(NOT _libs)
        set(_libs kleo_juce)
    endif()
    foreach(_lib ${_libs})
        target_link_libraries(${target} PUBLIC $<LINK_ONLY:${_lib}>)
        target_include_directories(${target} SYSTEM PUBLIC $<TARGET_PROPERTY:${_lib},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${target} PUBLIC $<TARGET_PROPERTY:${_lib},INTERFACE_COMPILE_DEFINITIONS>)
        target_compile_options(${target} PUBLIC $<TARGET_PROPERTY:${_lib},INTERFACE_COMPILE_OPTIONS>)
    endforeach()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/JuceChanges.cmake)

find_package(JUCE CONFIG QUIET)
if(JUCE_FOUND AND NOT TARGET kleo_juce)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    # Two changes to the library's own source, both about wake-ups: see cmake/JuceChanges.cmake.
    kleo_change_juce_timer_thread(juce_events _timer_changed)
    kleo_change_juce_window_paint_timer(juce_gui_basics _window_changed)
    add_library(kleo_juce_base STATIC)
    target_link_libraries(kleo_juce_base PUBLIC
        juce::juce_core juce::juce_data_structures juce::juce_events juce::juce_graphics
        PNG::PNG JPEG::JPEG)
    target_compile_definitions(kleo_juce_base PUBLIC
        JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STANDALONE_APPLICATION=0 JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_USE_XRANDR=0)
    # Which changes the build made (the tests of their behaviour skip, saying so, without them).
    if(_timer_changed)
        target_compile_definitions(kleo_juce_base PUBLIC KLEO_JUCE_TIMER_THREAD_CHANGED=1)
    endif()
    if(_window_changed)
        target_compile_definitions(kleo_juce_base PUBLIC KLEO_JUCE_WINDOW_PAINT_TIMER_CHANGED=1)
    endif()

    # The window module's own sources and definition only: the modules under it are kleo_juce_base's,
    # taken as an archive (its module targets would bring their sources again).
    get_target_property(_window_sources juce::juce_gui_basics INTERFACE_SOURCES)
    add_library(kleo_juce STATIC ${_window_sources})
    kleo_use_juce(kleo_juce kleo_juce_base)
    target_compile_definitions(kleo_juce PUBLIC JUCE_MODULE_AVAILABLE_juce_gui_basics=1)

    foreach(_lib kleo_juce_base kleo_juce)
        set_target_properties(${_lib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        if(KLEO_SANITIZE)
            # The library is checked for memory errors only: its undefined-behaviour checks are about
            # its code, not ours, and their tables made up two thirds of its objects.
            target_compile_options(${_lib} PRIVATE -fno-sanitize=undefined)
        endif()
    endforeach()
endif()
