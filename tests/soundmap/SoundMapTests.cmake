# The sound map's tests. They build the plug-in's preset side without a host (tests/plugin's rig)
# or whole instances in-process (tests/platform's fake host callback).
kleo_add_tests(soundmap kleo_soundmap kleo_editor_mailbox THREAD MorphAudioThreadTest)
file(GLOB _soundmap_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/soundmap/*Test.cpp)
foreach(t ${_soundmap_tests})
    get_filename_component(n ${t} NAME_WE)
    # A build that makes only some tests (the ThreadSanitizer one) leaves the others out.
    if(NOT TARGET ${n})
        continue()
    endif()
    target_include_directories(${n} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/plugin ${CMAKE_CURRENT_SOURCE_DIR}/platform)
    target_compile_definitions(${n} PRIVATE KLEO_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}/soundmap-output")
endforeach()
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/soundmap-output)
# The walk and the window's session against the instrument's real editor (and its layout).
foreach(t MapBuildEditorTest SoundMapEditorSessionTest SoundMapUnderXTest)
    if(TARGET ${t})
        target_link_libraries(${t} PRIVATE kleo_editor)
    endif()
endforeach()

# The window tests open real windows, each on an X server of its own.
foreach(t SoundMapWindowTest SoundMapToolbarTest SoundMapEditorSessionTest SoundMapUnderXTest MapMarkerLayerTest
          MapFollowsLibraryTest ReadOnlyMapTest)
    if(TARGET ${t})
        find_package(X11 REQUIRED)
        target_link_libraries(${t} PRIVATE X11::X11)
    endif()
endforeach()

# The window from the instrument's editor in the editor host tool, under X.
if(TARGET SoundMapUnderXTest AND TARGET kleo_vst_editor AND TARGET kleovarn_vst)
    add_dependencies(SoundMapUnderXTest kleo_vst_editor kleovarn_vst)
    target_compile_definitions(SoundMapUnderXTest PRIVATE
        KLEO_VST_EDITOR="$<TARGET_FILE:kleo_vst_editor>"
        KLEO_INSTRUMENT="$<TARGET_FILE:kleovarn_vst>"
        KLEO_TEST_PNG_DIR="${CMAKE_CURRENT_BINARY_DIR}/soundmap-output")
endif()
