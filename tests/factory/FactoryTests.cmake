# The factory library's tests: every sound played through the built instrument as a host plays
# it (the offline host), with the audition's phrases and with the phrases players use at several
# rates, the sounds that take the input through the built effect, the packed bank installed and
# imported by an instance (and shown by its toolbar), and the MIDI control folder the install puts
# beside it.
foreach(n FactorySoundsTest FactoryPhrasesTest FactoryEffectSoundsTest FactoryBankTest FactoryControlFolderTest
          FactoryToolbarTest)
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

# The toolbar's test builds an instance with its editor in-process, as the editor's tests do.
if(TARGET FactoryToolbarTest)
    target_link_libraries(FactoryToolbarTest PRIVATE kleo_editor)
    target_include_directories(FactoryToolbarTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/widgets
                               ${CMAKE_CURRENT_SOURCE_DIR}/editor)
    target_compile_definitions(FactoryToolbarTest PRIVATE KLEO_PNG_DIR="${CMAKE_CURRENT_BINARY_DIR}/png")
endif()
