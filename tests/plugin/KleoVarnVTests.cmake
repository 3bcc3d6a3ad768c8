# The instrument's own tests: the end-to-end ones load the built shared object through the offline
# host exactly as a host does; the instance ones build instances in-process with the platform
# tests' fake host callback.
foreach(n KleoVarnVEndToEndTest KleoVarnVInstanceTest)
    if(TARGET ${n})
        add_dependencies(${n} kleovarn_vst)
        target_link_libraries(${n} PRIVATE kleo_offline_host ${CMAKE_DL_LIBS})
        target_include_directories(${n} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform)
        target_compile_definitions(${n} PRIVATE KLEO_PLUGIN_PATH="$<TARGET_FILE:kleovarn_vst>")
    endif()
endforeach()
