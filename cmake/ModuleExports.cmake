# kleo_module_exports(<target> <symbol>...): the shared object <target> (a MODULE library, named
# without the "lib" prefix) exports the given symbols and nothing else. Everything linked into it
# (our libraries, the GUI library) stays private to it, so two plug-ins in one host, or a host
# built with the same libraries, never bind to each other's symbols.
#
# The version script is written by file(CONFIGURE), which leaves the file alone when its text is
# unchanged: the modules relink on it (LINK_DEPENDS), so a configure with nothing changed must not
# give it a new date.
function(kleo_module_exports target)
    list(JOIN ARGN "; " _symbols)
    set(_map ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.map)
    file(CONFIGURE OUTPUT ${_map} CONTENT "{\n  global: ${_symbols};\n  local: *;\n};\n" @ONLY)
    target_link_options(${target} PRIVATE
        -Wl,--version-script=${_map} -Wl,--exclude-libs,ALL -Wl,--no-undefined)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${_map})
endfunction()
