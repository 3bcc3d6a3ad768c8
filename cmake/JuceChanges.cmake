# The build changes two places of JUCE 7, both about waking the process when nothing happens
# (docs/DEVELOPING.md, "What the build changes in JUCE"):
#  - the timer thread (events module, timers/juce_Timer.cpp): once the process has started any
#    timer, it looks at its timers every 100 ms for the life of the process, also when none is
#    left, so a plug-in whose editor was opened once woke its host ten times a second for good.
#    Changed: with no timer the thread sleeps until one starts (starting one wakes it) and counts
#    that sleep as no time, so the new timer's first period is whole;
#  - the Linux window (window module, native/juce_linux_Windowing.cpp): every window runs a paint
#    timer at the display's frame rate (100 Hz where the server names none) for as long as it
#    exists, also when nothing changes, so an open editor that shows no change woke its process
#    some 90 times a second. Changed: the timer stops when there is nothing left to paint and
#    nobody waits for the display's frames, and a repaint starts it again. (The library also
#    frees a window's paint image three seconds after its last paint from that timer; a stopped
#    timer keeps the image until the next paint or the window's end.)
#
# Each module is compiled from a copy of its unity source that includes a changed copy of that
# one file; everything else is the library's own source. Where the text to change is not found
# word for word (a distribution's patch, another release), the build warns and compiles the
# module as the library has it: the plug-in works the same, only those wake-ups come back, and
# the benchmarks that count them (BM_RestAfterEditor, BM_OpenEditor) report their goals missed.
# Also usable from a test project: the functions only need the module targets.

# kleo_change_juce_source(<module target> <file> <what> <result var> <old var> <new var> [<old var> <new var>]...)
# Compiles <module target> from a copy of its unity source in which the include of <file> (a path
# inside the module) names a copy of it with the text of each <old var> replaced by that of its
# <new var> (variable names: JUCE's source holds semicolons, which a list would split). Sets
# <result var> TRUE when the module is changed; FALSE, with a warning naming <what>, when not.
function(kleo_change_juce_source target file what result)
    set(${result} FALSE PARENT_SCOPE)
    set(_pairs ${ARGN})
    get_target_property(_unity ${target} INTERFACE_SOURCES)
    list(LENGTH _unity _count)
    if(NOT _count EQUAL 1 OR NOT _unity MATCHES "\\.cpp$")
        message(WARNING "JUCE's ${target} has sources other than one unity file (${_unity}): the build "
                        "leaves it as it is, without its change (${what}).")
        return()
    endif()
    get_filename_component(_module "${_unity}" DIRECTORY)
    get_filename_component(_unity_name "${_unity}" NAME)
    get_filename_component(_file_name "${file}" NAME)
    set(_out "${CMAKE_BINARY_DIR}/juce-changes/${target}")

    file(READ "${_module}/${file}" _text)
    string(REPLACE "\r" "" _text "${_text}")
    list(LENGTH _pairs _n)
    math(EXPR _last "${_n} - 1")
    foreach(_i RANGE 0 ${_last} 2)
        math(EXPR _j "${_i} + 1")
        list(GET _pairs ${_i} _old_var)
        list(GET _pairs ${_j} _new_var)
        string(FIND "${_text}" "${${_old_var}}" _at)
        string(FIND "${_text}" "${${_old_var}}" _at_last REVERSE)
        if(_at LESS 0 OR NOT _at EQUAL _at_last)
            message(WARNING "${_module}/${file}: a text the build changes (${_old_var}) was not found "
                            "word for word, once; cmake/JuceChanges.cmake knows JUCE 7.0.5's. ${target} is "
                            "built as the library has it, without its change (${what}).")
            return()
        endif()
        string(REPLACE "${${_old_var}}" "${${_new_var}}" _text "${_text}")
    endforeach()

    # The unity source with its includes made absolute and the changed file's taken from the copy.
    file(READ "${_unity}" _sources)
    string(REPLACE "\r" "" _sources "${_sources}")
    string(REPLACE "#include \"" "#include \"${_module}/" _sources "${_sources}")
    set(_include "#include \"${_module}/${file}\"")
    string(FIND "${_sources}" "${_include}" _at)
    if(_at LESS 0)
        message(WARNING "${_unity}: the include of ${file} was not found. ${target} is built as the "
                        "library has it, without its change (${what}).")
        return()
    endif()
    string(REPLACE "${_include}" "#include \"${_out}/${_file_name}\"" _sources "${_sources}")

    # Written only when changed, so a new configure compiles nothing again.
    file(WRITE "${_out}/${_file_name}.new" "${_text}")
    configure_file("${_out}/${_file_name}.new" "${_out}/${_file_name}" COPYONLY)
    file(WRITE "${_out}/${_unity_name}.new" "${_sources}")
    configure_file("${_out}/${_unity_name}.new" "${_out}/${_unity_name}" COPYONLY)
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${_out}/${_unity_name}")
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${_unity}" "${_module}/${file}")
    set(${result} TRUE PARENT_SCOPE)
endfunction()

# The timer thread: with no timer, it sleeps until one starts. <result var> as above.
function(kleo_change_juce_timer_thread target result)
    string(CONCAT _poll
        "            // don't wait for too long because running this loop also helps keep the\n"
        "            // Time::getApproximateMillisecondTimer value stay up-to-date\n"
        "            wait (jlimit (1, 100, timeUntilFirstTimer));\n")
    string(CONCAT _sleep
        "            // Changed by the build (cmake/JuceChanges.cmake): with no timer, sleep until one starts.\n"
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
    kleo_change_juce_source(${target} "timers/juce_Timer.cpp"
                            "the timer thread sleeps while no timer runs" _changed _poll _sleep)
    set(${result} ${_changed} PARENT_SCOPE)
endfunction()

# The Linux window's paint timer: runs only while there is something to paint. <result var> as
# above.
function(kleo_change_juce_window_paint_timer target result)
    string(CONCAT _manager_repaint
        "        void repaint (Rectangle<int> area)\n"
        "        {\n"
        "            regionsNeedingRepaint.add (area * peer.currentScaleFactor);\n"
        "        }\n")
    string(CONCAT _manager_repaint_idle
        "        void repaint (Rectangle<int> area)\n"
        "        {\n"
        "            regionsNeedingRepaint.add (area * peer.currentScaleFactor);\n"
        "        }\n"
        "\n"
        "        // Added by the build (cmake/JuceChanges.cmake): nothing left to paint, and no paint on\n"
        "        // its way to the window.\n"
        "        bool isIdle() const\n"
        "        {\n"
        "            return regionsNeedingRepaint.isEmpty()\n"
        "                && XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) == 0;\n"
        "        }\n")
    string(CONCAT _peer_repaint
        "    void repaint (const Rectangle<int>& area) override\n"
        "    {\n"
        "        if (repainter != nullptr)\n"
        "            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));\n"
        "    }\n")
    string(CONCAT _peer_repaint_starts
        "    void repaint (const Rectangle<int>& area) override\n"
        "    {\n"
        "        if (repainter != nullptr)\n"
        "            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));\n"
        "\n"
        "        // Changed by the build (cmake/JuceChanges.cmake): the paint timer runs while there is\n"
        "        // something to paint.\n"
        "        if (! vBlankManager.isTimerRunning())\n"
        "            updateVBlankTimer();\n"
        "    }\n")
    string(CONCAT _vblank
        "        if (repainter != nullptr)\n"
        "            repainter->dispatchDeferredRepaints();\n"
        "    }\n")
    string(CONCAT _vblank_stops
        "        if (repainter != nullptr)\n"
        "            repainter->dispatchDeferredRepaints();\n"
        "\n"
        "        // Changed by the build (cmake/JuceChanges.cmake): with nothing left to paint and nobody\n"
        "        // waiting for the display's frames, the timer stops until the next repaint.\n"
        "        if (vBlankListeners.isEmpty() && (repainter == nullptr || repainter->isIdle()))\n"
        "            vBlankManager.stopTimer();\n"
        "    }\n")
    kleo_change_juce_source(${target} "native/juce_linux_Windowing.cpp"
                            "a window's paint timer runs only while there is something to paint" _changed
                            _manager_repaint _manager_repaint_idle
                            _peer_repaint _peer_repaint_starts
                            _vblank _vblank_stops)
    set(${result} ${_changed} PARENT_SCOPE)
endfunction()
