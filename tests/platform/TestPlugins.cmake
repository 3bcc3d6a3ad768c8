# The small test synthesizer as shared objects for the platform tests, which load them through
# the offline host as a real host would: with both entry points, with "main" only, and with
# none. Only the entry points are exported.
set(_kleo_test_plugin_src ${CMAKE_CURRENT_SOURCE_DIR}/platform/plugin/KleoTestPlugin.cpp)
set(_kleo_test_plugin_dir ${CMAKE_CURRENT_SOURCE_DIR}/platform/plugin)

function(kleo_test_plugin name)
    add_library(${name} MODULE ${_kleo_test_plugin_src})
    target_link_libraries(${name} PRIVATE kleo_vst)
    target_include_directories(${name} PRIVATE ${_kleo_test_plugin_dir})
    target_compile_definitions(${name} PRIVATE ${ARGN})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

kleo_test_plugin(kleo_test_plugin)
kleo_test_plugin(kleo_test_plugin_main_only KLEO_TEST_PLUGIN_MAIN_ONLY)
kleo_test_plugin(kleo_test_plugin_no_entry KLEO_TEST_PLUGIN_NO_ENTRY)

file(GLOB _kleo_platform_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/*Test.cpp)
foreach(t ${_kleo_platform_tests})
    get_filename_component(n ${t} NAME_WE)
    add_dependencies(${n} kleo_test_plugin kleo_test_plugin_main_only kleo_test_plugin_no_entry
                     kleo_vst_render)
    target_include_directories(${n} PRIVATE ${_kleo_test_plugin_dir})
    target_compile_definitions(${n} PRIVATE
        KLEO_TEST_PLUGIN="$<TARGET_FILE:kleo_test_plugin>"
        KLEO_TEST_PLUGIN_MAIN_ONLY="$<TARGET_FILE:kleo_test_plugin_main_only>"
        KLEO_TEST_PLUGIN_NO_ENTRY="$<TARGET_FILE:kleo_test_plugin_no_entry>"
        KLEO_VST_RENDER="$<TARGET_FILE:kleo_vst_render>")
endforeach()
