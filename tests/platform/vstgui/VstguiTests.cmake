# The VSTGUI layer's tests draw headless; the PNGs they keep land in <build>/test-png.
file(GLOB _kleo_vstgui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/vstgui/*Test.cpp)
foreach(t ${_kleo_vstgui_tests})
    get_filename_component(n ${t} NAME_WE)
    target_compile_definitions(${n} PRIVATE KLEO_TEST_PNG_DIR="${CMAKE_BINARY_DIR}/test-png")
endforeach()
