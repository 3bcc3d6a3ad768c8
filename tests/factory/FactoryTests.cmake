# The factory library's tests: every sound played through the built instrument as a host plays
# it (the offline host), the sounds that take the input through the built effect, the packed bank
# installed and imported by an instance, and the MIDI control folder the install puts beside it.
foreach(n FactorySoundsTest FactoryEffectSoundsTest FactoryBankTest FactoryControlFolderTest)
    if(TARGET ${n})
        add_dependencies(${n} kleovarn_vst kleovarn_fx_vst kleo_factory_bank kleo_factory_install)
        target_link_libraries(${n} PRIVATE ${CMAKE_DL_LIBS})
        target_include_directories(${n} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/plugin ${CMAKE_CURRENT_SOURCE_DIR}/platform)
        target_compile_definitions(${n} PRIVATE
            KLEO_PLUGIN_PATH="$<TARGET_FILE:kleovarn_vst>"
            KLEO_EFFECT_PLUGIN_PATH="$<TARGET_FILE:kleovarn_fx_vst>"
            KLEO_FACTORY_SOURCE="${KLEO_FACTORY_SOURCE}"
            KLEO_FACTORY_BANK="${KLEO_FACTORY_BANK}"
            KLEO_FACTORY_INSTALL="$<TARGET_FILE:kleo_factory_install>")
    endif()
endforeach()
