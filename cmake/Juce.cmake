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

# JUCE 7's timer thread, once the process has started any timer, looks at its timers every 100 ms
# for the life of the process, also when none is left: a plug-in whose editor was opened once
# woke its host ten times a second for good. The events module is compiled from a copy of its
# unity source, made here, in which that one wait is changed: with no timer the thread sleeps
# until one starts (starting one wakes it) and counts that sleep as no time, so the new timer's
# first period is whole. Everything else is the library's own source. Configuring stops when the
# library's source is not the one this change was made for.
function(kleo_events_module_without_idle_polls)
    get_target_property(_unity juce_events INTERFACE_SOURCES)
    list(LENGTH _unity _count)
    if(NOT _count EQUAL 1 OR NOT _unity MATCHES "juce_events\\.cpp$")
        message(FATAL_ERROR "JUCE's events module has sources other than juce_events.cpp: ${_unity}")
    endif()
    get_filename_component(_module "${_unity}" DIRECTORY)
    set(_out "${CMAKE_BINARY_DIR}/juce-events")

    file(READ "${_module}/timers/juce_Timer.cpp" _timer)
    string(REPLACE "\r" "" _timer "${_timer}")
    string(CONCAT _poll
        "            // don't wait for too long because running this loop also helps keep the\n"
        "            // Time::getApproximateMillisecondTimer value stay up-to-date\n"
        "            wait (jlimit (1, 100, timeUntilFirstTimer));\n")
    string(FIND "${_timer}" "${_poll}" _at)
    if(_at LESS 0)
        message(FATAL_ERROR "${_module}/timers/juce_Timer.cpp: the timer thread's wait was not found; "
                            "cmake/Juce.cmake knows JUCE 7.0.5's")
    endif()
    string(CONCAT _sleep
        "            // Changed by the build (cmake/Juce.cmake): with no timer, sleep until one starts.\n"
        "            bool noTimers;\n"
        "            {\n"
        "                const LockType::ScopedLockType sl (lock);\n"
        "                noTimers = timers.empty();\n"
        "            }\n"
        "\n"
        "            if (noTimers)\n"
        "            {\n"
        "                wait (-1);\n"
        "                lastTime = Time::getMillisecondCounter();\n"
        "            }\n"
        "            else\n"
        "            {\n"
        "                // don't wait for too long because running this loop also helps keep the\n"
        "                // Time::getApproximateMillisecondTimer value stay up-to-date\n"
        "                wait (jlimit (1, 100, timeUntilFirstTimer));\n"
        "            }\n")
    string(REPLACE "${_poll}" "${_sleep}" _timer "${_timer}")
    file(WRITE "${_out}/juce_Timer.cpp.new" "${_timer}")
    configure_file("${_out}/juce_Timer.cpp.new" "${_out}/juce_Timer.cpp" COPYONLY)

    # The unity source with its includes made absolute and the timer's taken from the copy.
    file(READ "${_unity}" _events)
    string(REPLACE "\r" "" _events "${_events}")
    string(REPLACE "#include \"" "#include \"${_module}/" _events "${_events}")
    set(_timer_include "#include \"${_module}/timers/juce_Timer.cpp\"")
    string(FIND "${_events}" "${_timer_include}" _at)
    if(_at LESS 0)
        message(FATAL_ERROR "${_unity}: the timer's include was not found")
    endif()
    string(REPLACE "${_timer_include}" "#include \"${_out}/juce_Timer.cpp\"" _events "${_events}")
    file(WRITE "${_out}/juce_events.cpp.new" "${_events}")
    configure_file("${_out}/juce_events.cpp.new" "${_out}/juce_events.cpp" COPYONLY)
    set_property(TARGET juce_events PROPERTY INTERFACE_SOURCES "${_out}/juce_events.cpp")
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${_unity}" "${_module}/timers/juce_Timer.cpp")
endfunction()

find_package(JUCE CONFIG QUIET)
if(JUCE_FOUND AND NOT TARGET kleo_juce)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    kleo_events_module_without_idle_polls()
    add_library(kleo_juce_base STATIC)
    target_link_libraries(kleo_juce_base PUBLIC
        juce::juce_core juce::juce_data_structures juce::juce_events juce::juce_graphics
        PNG::PNG JPEG::JPEG)
    target_compile_definitions(kleo_juce_base PUBLIC
        JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STANDALONE_APPLICATION=0 JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_USE_XRANDR=0)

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
