# JUCE 7 from Debian's juce-modules-source: its modules are compiled once into kleo_juce
# and linked by every target that uses them.
find_package(JUCE CONFIG QUIET)
if(JUCE_FOUND AND NOT TARGET kleo_juce)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    add_library(kleo_juce STATIC)
    target_link_libraries(kleo_juce PUBLIC
        juce::juce_core juce::juce_data_structures juce::juce_events
        juce::juce_graphics juce::juce_gui_basics PNG::PNG JPEG::JPEG)
    target_compile_definitions(kleo_juce PUBLIC
        JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STANDALONE_APPLICATION=0 JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_USE_XRANDR=0)
    set_target_properties(kleo_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(KLEO_SANITIZE)
        # The library is checked for memory errors only: its undefined-behaviour checks are about
        # its code, not ours, and their tables made up two thirds of its objects.
        target_compile_options(kleo_juce PRIVATE -fno-sanitize=undefined)
    endif()
endif()

# kleo_use_juce(<target> [<library>...]): <target> uses JUCE through kleo_juce, or through our
# libraries given that carry it. JUCE's module targets hand their sources to everything that
# links them, transitively; linking plainly would compile the modules again into each of our
# libraries and into everything that links them. This takes only the archives and their usage
# requirements (include paths, definitions, options).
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
