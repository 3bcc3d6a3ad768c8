# The widget gallery: a test plug-in whose editor holds one widget of each kind, built as a shared
# object like the instrument (the GUI library inside, only its entry exported) and driven through
# the offline host by the tests beside it.
set(_kleo_gallery_dir ${CMAKE_CURRENT_SOURCE_DIR}/gallery)
add_library(kleo_gallery_plugin MODULE ${_kleo_gallery_dir}/KleoGalleryPlugin.cpp ${_kleo_gallery_dir}/KleoGalleryEditor.cpp)
target_link_libraries(kleo_gallery_plugin PRIVATE kleo_widgets kleo_vst kleo_vstgui kleo_gui)
target_include_directories(kleo_gallery_plugin PRIVATE ${_kleo_gallery_dir} ${PROJECT_SOURCE_DIR}/plugin)
kleo_module_exports(kleo_gallery_plugin VSTPluginMain)

file(GLOB _kleo_gallery_tests CONFIGURE_DEPENDS ${_kleo_gallery_dir}/*Test.cpp)
foreach(t ${_kleo_gallery_tests})
    get_filename_component(n ${t} NAME_WE)
    # The test under X drives the editor host tool; without it there is nothing to run.
    if(n STREQUAL "GalleryUnderXTest" AND NOT TARGET kleo_vst_editor)
        continue()
    endif()
    add_executable(${n} ${t})
    target_link_libraries(${n} PRIVATE kleo_test_support kleo_offline_host kleo_vstgui GTest::gtest_main GTest::gmock)
    target_include_directories(${n} PRIVATE ${_kleo_gallery_dir})
    add_dependencies(${n} kleo_gallery_plugin)
    target_compile_definitions(${n} PRIVATE
        KLEO_GALLERY_PLUGIN="$<TARGET_FILE:kleo_gallery_plugin>"
        KLEO_PNG_DIR="${CMAKE_CURRENT_BINARY_DIR}/png")
    if(n STREQUAL "GalleryUnderXTest")
        add_dependencies(${n} kleo_vst_editor)
        target_compile_definitions(${n} PRIVATE KLEO_VST_EDITOR="$<TARGET_FILE:kleo_vst_editor>")
    endif()
    gtest_discover_tests(${n} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
endforeach()

