# kx_add_plugin(<deliverable> SOURCES ...)
# A behaviour plug-in: a MODULE library that exports exactly the three behaviour
# functions (hidden visibility plus a version script) and links the platform.
# KX_PLUGIN_COMPILE_OPTIONS: more compile options for every plug-in; KX_PLUGIN_ALLOW_UNDEFINED:
# leave undefined symbols open (a fuzzer build, whose sanitizer runtime is in the executable).
set(KX_PLUGIN_VERSION_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/plugin.map)

function(kx_add_plugin target)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${target}
    LIBRARY_OUTPUT_DIRECTORY ${KX_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${KX_PLUGIN_VERSION_SCRIPT})
  target_link_libraries(${target} PRIVATE kxcommon kxplatform)
  target_compile_options(${target} PRIVATE ${KX_PLUGIN_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE -Wl,--version-script=${KX_PLUGIN_VERSION_SCRIPT})
  if(NOT KX_PLUGIN_ALLOW_UNDEFINED)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(GLOBAL APPEND PROPERTY KX_PLUGINS ${target})
endfunction()
