# The plug-in's own tests: the end-to-end ones load the built shared objects (instrument and
# effect) through the offline host exactly as a host does; the instance ones build instances
# in-process with the platform tests' fake host callback.
foreach(n KleoVarnVEndToEndTest KleoVarnVInstanceTest KleoVarnVBuildsTest KleoVarnVTwoObjectsTest KleoVarnVHeadlessTest
        AutoLoadHostTest)
    if(TARGET ${n})
        add_dependencies(${n} kleovarn_vst kleovarn_fx_vst)
        target_link_libraries(${n} PRIVATE kleo_offline_host ${CMAKE_DL_LIBS})
        target_include_directories(${n} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform)
        target_compile_definitions(${n} PRIVATE
            KLEO_PLUGIN_PATH="$<TARGET_FILE:kleovarn_vst>"
            KLEO_EFFECT_PATH="$<TARGET_FILE:kleovarn_fx_vst>")
    endif()
endforeach()

# The headless host answers connections to X servers itself: its `connect` is exported so that the
# X client library, loaded with the plug-in's GUI library, finds it first.
if(TARGET KleoVarnVHeadlessTest)
    target_link_options(KleoVarnVHeadlessTest PRIVATE -Wl,--export-dynamic-symbol=connect)
endif()

# Instance tests that build instances in-process with the fake host callback: the cross-thread ones
# (they also run under ThreadSanitizer, where the shared object is not built), the modified mark's
# and what loads tell the host.
foreach(n KleoVarnVThreadTest KleoVarnVRecorderStressTest KleoVarnVRenderWithoutPauseTest PresetModifiedMarkTest AutoLoadThreadTest
        LoadsReachTheHostTest)
    if(TARGET ${n})
        target_include_directories(${n} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform)
    endif()
endforeach()

# The hold of read values to their ranges leaves every factory sound as it is.
if(TARGET ValuesHeldToRangeTest)
    target_compile_definitions(ValuesHeldToRangeTest PRIVATE KLEO_FACTORY_SOURCE="${PROJECT_SOURCE_DIR}/resources/factory")
endif()
