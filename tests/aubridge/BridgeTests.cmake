# The bridge's tests. The probe plug-in is built in four forms: both entries (main_macho making a
# plug-in of another id), VSTPluginMain alone, "main" alone, and an entry that makes no plug-in.
find_package(X11 REQUIRED)
set(_probe_src ${CMAKE_CURRENT_SOURCE_DIR}/aubridge/plugin/BridgeProbePlugin.cpp)
set(_probe_dir ${CMAKE_CURRENT_SOURCE_DIR}/aubridge/plugin)
function(kleo_bridge_probe name)
    add_library(${name} MODULE ${_probe_src})
    target_include_directories(${name} PRIVATE ${_probe_dir} ${PROJECT_SOURCE_DIR}/platform/vst)
    target_link_libraries(${name} PRIVATE X11::X11)
    target_compile_definitions(${name} PRIVATE ${ARGN})
    set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
kleo_bridge_probe(bridge_probe)
kleo_bridge_probe(bridge_probe_macho PROBE_MACHO)
kleo_bridge_probe(bridge_probe_main_only PROBE_MAIN_ONLY)
kleo_bridge_probe(bridge_probe_no_effect PROBE_NO_EFFECT)

if(TARGET kleovarn_fx_vst)
    set(_kleo_effect_plugin $<TARGET_FILE:kleovarn_fx_vst>)
else()
    # Until the effect build exists, the effect bridge hosts the instrument under the effect's name.
    set(_kleo_effect_plugin $<TARGET_FILE:kleovarn_vst>)
endif()

foreach(n VstAUTest ModuleHandleTest AUBridgeTest BridgeViewTest)
    if(NOT TARGET ${n})
        continue()
    endif()
    add_dependencies(${n} bridge_probe bridge_probe_macho bridge_probe_main_only bridge_probe_no_effect
                     kleovarn_au kleovarn_au_efx kleovarn_vst)
    if(TARGET kleovarn_fx_vst)
        add_dependencies(${n} kleovarn_fx_vst)
    endif()
    target_include_directories(${n} PRIVATE ${_probe_dir})
    target_compile_definitions(${n} PRIVATE
        KLEO_PROBE_PLUGIN="$<TARGET_FILE:bridge_probe>"
        KLEO_PROBE_MACHO="$<TARGET_FILE:bridge_probe_macho>"
        KLEO_PROBE_MAIN_ONLY="$<TARGET_FILE:bridge_probe_main_only>"
        KLEO_PROBE_NO_EFFECT="$<TARGET_FILE:bridge_probe_no_effect>"
        KLEO_PLUGIN_PATH="$<TARGET_FILE:kleovarn_vst>"
        KLEO_EFFECT_PLUGIN_PATH="${_kleo_effect_plugin}"
        KLEO_AU_INSTRUMENT_BRIDGE="$<TARGET_FILE:kleovarn_au>"
        KLEO_AU_EFFECT_BRIDGE="$<TARGET_FILE:kleovarn_au_efx>")
endforeach()
# The unit tests link the instrument bridge's product class, entry and view factory (the
# ThreadSanitizer build leaves these tests out).
if(NOT KLEO_TSAN)
    target_sources(VstAUTest PRIVATE ${PROJECT_SOURCE_DIR}/aubridge/KleovarnVAU.cpp)
    target_sources(BridgeViewTest PRIVATE ${PROJECT_SOURCE_DIR}/aubridge/KleovarnVAU.cpp)
    target_link_libraries(BridgeViewTest PRIVATE X11::X11)
    target_link_libraries(AUBridgeTest PRIVATE X11::X11)
    # Screenshots of views are kept for a person to look at.
    target_compile_definitions(AUBridgeTest PRIVATE KLEO_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    target_link_libraries(AUBridgeTest PRIVATE kleo_plugin)
endif()
