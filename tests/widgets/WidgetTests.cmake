# The toolkit's and the editor's tests: the test tree support beside them, the fake host of the
# platform tests, and a folder for the PNG files they render (kept as build artefacts).
set(KLEO_PNG_DIR ${CMAKE_CURRENT_BINARY_DIR}/png)
foreach(folder widgets editor)
    file(GLOB _gui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*Test.cpp)
    foreach(t ${_gui_tests})
        get_filename_component(n ${t} NAME_WE)
        if(TARGET ${n})
            target_include_directories(${n} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/widgets ${CMAKE_CURRENT_SOURCE_DIR}/editor
                                                    ${CMAKE_CURRENT_SOURCE_DIR}/platform)
            target_compile_definitions(${n} PRIVATE KLEO_PNG_DIR="${KLEO_PNG_DIR}")
        endif()
    endforeach()
endforeach()

# The instrument's editor under X, in the editor host tool.
foreach(n InstrumentUnderXTest ToolbarUnderXTest EditorInputUnderXTest EditorStateUnderXTest ConfigNameDialogUnderXTest
          RestAfterEditorUnderXTest LibraryChangedUnderXTest)
    if(TARGET ${n} AND TARGET kleo_vst_editor AND TARGET kleovarn_vst AND TARGET kleovarn_fx_vst)
        add_dependencies(${n} kleo_vst_editor kleovarn_vst kleovarn_fx_vst)
        target_compile_definitions(${n} PRIVATE
            KLEO_VST_EDITOR="$<TARGET_FILE:kleo_vst_editor>"
            KLEO_INSTRUMENT="$<TARGET_FILE:kleovarn_vst>"
            KLEO_EFFECT="$<TARGET_FILE:kleovarn_fx_vst>"
            KLEO_TEST_PNG_DIR="${KLEO_PNG_DIR}")
    endif()
endforeach()
# The toolbar's fields and the editor's input are also tried under a window manager, which the
# test starts itself; the alerts' test makes the window manager's atoms on its bare server.
foreach(n ToolbarUnderXTest EditorInputUnderXTest EditorStateUnderXTest AlertIconsTest ConfigNameDialogUnderXTest)
    if(TARGET ${n})
        find_package(X11 REQUIRED)
        target_link_libraries(${n} PRIVATE X11::X11)
    endif()
endforeach()

# The effect's editor: the effect build's record, as in the effect's shared object.
foreach(n EffectAboutBoxTest EffectOnScreenKeysTest)
    if(TARGET ${n})
        set_target_properties(${n} PROPERTIES KLEO_VARIANT effect)
    endif()
endforeach()
