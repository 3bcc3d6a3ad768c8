# The build's changes to JUCE's source (cmake/JuceChanges.cmake) against copies of that source:
# where a text to change is not there word for word, once (a distribution's patch, a point release),
# configuring warns, names the change, and goes on with the module as the library has it; where the
# source is the one the changes were made for, the module is changed without a word. Each case is a
# small project of its own configured in a scratch folder, with the module target pointing at a copy
# of the module's unity source and of the one file changed.
#
#   cmake -DKLEO_SOURCE=<project source> -DJUCE_MODULES=<JUCE's modules folder> -P JuceChangesTest.cmake

if(NOT KLEO_SOURCE OR NOT JUCE_MODULES)
    message(FATAL_ERROR "usage: cmake -DKLEO_SOURCE=... -DJUCE_MODULES=... -P JuceChangesTest.cmake")
endif()

if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(_tmp "$ENV{TMPDIR}")
else()
    set(_tmp "/tmp")
endif()
string(RANDOM LENGTH 10 _suffix)
set(_scratch "${_tmp}/kleo-juce-changes-${_suffix}")
file(MAKE_DIRECTORY "${_scratch}")

set(_failures "")

# check(<name> <module> <function> <file> <old text> <new text> <expect>): configures a project
# whose <module> target points at a copy of the module in which <old text> of <file> became
# <new text> (nothing changed when <old text> is empty), calling <function>. <expect> is "changed"
# (the module compiled from the build's copy, no warning) or "stock" (a warning naming the change,
# the module as the copy has it, configuring succeeds).
function(check name module function file old new expect)
    set(_case "${_scratch}/${name}")
    set(_modules "${_case}/modules/${module}")
    get_filename_component(_dir "${_modules}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${_dir}")
    file(COPY_FILE "${JUCE_MODULES}/${module}/${module}.cpp" "${_modules}/${module}.cpp")
    file(READ "${JUCE_MODULES}/${module}/${file}" _text)
    if(NOT old STREQUAL "")
        string(FIND "${_text}" "${old}" _at)
        if(_at LESS 0)
            set(_failures "${_failures}\n${name}: the text this case changes is not in ${file}" PARENT_SCOPE)
            return()
        endif()
        string(REPLACE "${old}" "${new}" _text "${_text}")
    endif()
    file(WRITE "${_modules}/${file}" "${_text}")

    file(WRITE "${_case}/CMakeLists.txt"
        "cmake_minimum_required(VERSION 3.25)\n"
        "project(juce_changes_check NONE)\n"
        "include(\"${KLEO_SOURCE}/cmake/JuceChanges.cmake\")\n"
        "add_library(${module} INTERFACE)\n"
        "set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES \"${_modules}/${module}.cpp\")\n"
        "${function}(${module} _changed)\n"
        "get_target_property(_sources ${module} INTERFACE_SOURCES)\n"
        "message(STATUS \"CHECK changed=\${_changed} sources=\${_sources}\")\n")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${_case}" -B "${_case}/build"
                    RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    set(_problems "")
    if(NOT _result EQUAL 0)
        string(APPEND _problems " configuring failed (${_result});")
    endif()
    string(FIND "${_err}" "CMake Warning" _warned)
    string(FIND "${_err}" "without its change" _named)
    if(expect STREQUAL "stock")
        if(_warned LESS 0 OR _named LESS 0)
            string(APPEND _problems " no warning that the change is missing;")
        endif()
        string(FIND "${_out}" "CHECK changed=FALSE sources=${_modules}/${module}.cpp" _stock)
        if(_stock LESS 0)
            string(APPEND _problems " the module is not the library's own;")
        endif()
    else()
        if(_warned GREATER_EQUAL 0)
            string(APPEND _problems " a warning;")
        endif()
        get_filename_component(_file_name "${file}" NAME)
        set(_copy "${_case}/build/juce-changes/${module}/${_file_name}")
        string(FIND "${_out}" "CHECK changed=TRUE sources=${_case}/build/juce-changes/${module}/${module}.cpp" _changed)
        if(_changed LESS 0 OR NOT EXISTS "${_copy}")
            string(APPEND _problems " the module is not compiled from the build's copy;")
        else()
            file(READ "${_copy}" _copied)
            string(FIND "${_copied}" "by the build (cmake/JuceChanges.cmake)" _marked)
            if(_marked LESS 0)
                string(APPEND _problems " the copy holds no change;")
            endif()
        endif()
    endif()
    if(NOT _problems STREQUAL "")
        set(_failures "${_failures}\n${name}:${_problems}\n--- output\n${_out}\n--- errors\n${_err}" PARENT_SCOPE)
    endif()
endfunction()

# The timer thread's wait as a point release might have it, and the window's paint pass with one
# of its three places rewritten or written twice.
check(timer_as_made_for juce_events kleo_change_juce_timer_thread "timers/juce_Timer.cpp" "" "" changed)
check(timer_wait_changed juce_events kleo_change_juce_timer_thread "timers/juce_Timer.cpp"
      "wait (jlimit (1, 100, timeUntilFirstTimer));" "wait (jlimit (1, 50, timeUntilFirstTimer));" stock)
check(window_as_made_for juce_gui_basics kleo_change_juce_window_paint_timer "native/juce_linux_Windowing.cpp"
      "" "" changed)
check(window_vblank_changed juce_gui_basics kleo_change_juce_window_paint_timer "native/juce_linux_Windowing.cpp"
      "            repainter->dispatchDeferredRepaints();" "            repainter->dispatchDeferredRepaints (true);" stock)
check(window_repaint_twice juce_gui_basics kleo_change_juce_window_paint_timer "native/juce_linux_Windowing.cpp"
      "    void performAnyPendingRepaintsNow() override"
      "    void repaint (const Rectangle<int>& area) override\n    {\n        if (repainter != nullptr)\n            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));\n    }\n\n    void performAnyPendingRepaintsNow() override"
      stock)

file(REMOVE_RECURSE "${_scratch}")
if(NOT _failures STREQUAL "")
    message(FATAL_ERROR "The build's changes to JUCE:${_failures}")
endif()
message(STATUS "The build's changes to JUCE: every case as expected")
