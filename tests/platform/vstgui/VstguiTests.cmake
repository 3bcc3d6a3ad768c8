# The VSTGUI layer's tests. Headless ones keep their PNGs in <build>/test-png; the ones under X
# open the test plug-in's editor (the small synthesizer with a graphical editor on this layer,
# linked as the instrument is: the GUI library inside, nothing but its entries exported) in the
# editor host tool, and check the exported symbols of both plug-ins.
if(TARGET kleo_gui AND NOT KLEO_TSAN)  # the test plug-ins are left out under ThreadSanitizer
    add_library(kleo_test_plugin_gui MODULE ${_kleo_test_plugin_src} ${_kleo_test_plugin_dir}/KleoTestGuiEditor.cpp)
    target_link_libraries(kleo_test_plugin_gui PRIVATE kleo_vst kleo_vstgui kleo_gui)
    target_include_directories(kleo_test_plugin_gui PRIVATE ${_kleo_test_plugin_dir})
    target_compile_definitions(kleo_test_plugin_gui PRIVATE KLEO_TEST_PLUGIN_GUI)
    kleo_module_exports(kleo_test_plugin_gui VSTPluginMain main)
endif()

file(GLOB _kleo_vstgui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/vstgui/*Test.cpp)
foreach(t ${_kleo_vstgui_tests})
    get_filename_component(n ${t} NAME_WE)
    if(TARGET ${n})  # the ThreadSanitizer build leaves most tests out
        target_include_directories(${n} PRIVATE ${_kleo_test_plugin_dir})
        target_compile_definitions(${n} PRIVATE KLEO_TEST_PNG_DIR="${CMAKE_BINARY_DIR}/test-png")
        if(TARGET kleo_test_plugin_gui AND TARGET kleo_vst_editor)
            add_dependencies(${n} kleo_test_plugin_gui kleo_vst_editor)
            target_compile_definitions(${n} PRIVATE
                KLEO_TEST_PLUGIN_GUI="$<TARGET_FILE:kleo_test_plugin_gui>"
                KLEO_VST_EDITOR="$<TARGET_FILE:kleo_vst_editor>")
        endif()
        if(TARGET kleovarn_vst)
            add_dependencies(${n} kleovarn_vst)
            target_compile_definitions(${n} PRIVATE KLEO_INSTRUMENT="$<TARGET_FILE:kleovarn_vst>")
        endif()
    endif()
endforeach()

# The frame's case in a real window opens it on an X server of its own.
if(TARGET FrameTest)
    find_package(X11 REQUIRED)
    target_link_libraries(FrameTest PRIVATE X11::X11)
endif()
