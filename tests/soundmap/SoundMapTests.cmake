# The sound map's tests. They build the plug-in's preset side without a host (tests/plugin's rig)
# or whole instances in-process (tests/platform's fake host callback).
kleo_add_tests(soundmap kleo_soundmap kleo_editor_mailbox)
file(GLOB _soundmap_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/soundmap/*Test.cpp)
foreach(t ${_soundmap_tests})
    get_filename_component(n ${t} NAME_WE)
    target_include_directories(${n} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/plugin ${CMAKE_CURRENT_SOURCE_DIR}/platform)
    target_compile_definitions(${n} PRIVATE KLEO_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}/soundmap-output")
endforeach()
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/soundmap-output)
# The walk against the instrument's real editor.
target_link_libraries(MapBuildEditorTest PRIVATE kleo_editor)

# Windows that need an X server: one executable run whole under a virtual one (xvfb-run), one
# server at a time.
find_program(XVFB_RUN xvfb-run)
file(GLOB _soundmap_display CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/soundmap/display/*Test.cpp)
if(_soundmap_display)
    add_executable(SoundMapWindowTest ${_soundmap_display})
    find_package(X11 REQUIRED)
    target_link_libraries(SoundMapWindowTest PRIVATE kleo_test_support kleo_soundmap kleo_editor_mailbox X11::X11 GTest::gtest_main GTest::gmock)
    target_include_directories(SoundMapWindowTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/plugin ${CMAKE_CURRENT_SOURCE_DIR}/soundmap)
    target_compile_definitions(SoundMapWindowTest PRIVATE KLEO_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}/soundmap-output")
    if(XVFB_RUN)
        add_test(NAME SoundMapWindowTest
                 COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:SoundMapWindowTest>)
        set_tests_properties(SoundMapWindowTest PROPERTIES RESOURCE_LOCK xvfb TIMEOUT 300)
    else()
        message(STATUS "xvfb-run not found: the sound map's window tests are built but not run")
    endif()
endif()
