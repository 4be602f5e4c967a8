# kestrune_embed(MODE OUTPUT file.cpp HEADER header FUNCTION qualified::name [ROOT dir] INPUTS files...)
# Generates, at build time, a C++ source that defines FUNCTION (declared in HEADER) from the
# input files; MODE is `assets` (Brotli asset table with script hashes, request paths below
# ROOT), `text` (one file as a constant text) or `icon` (the 256x256 entry of an .ico as raw
# RGBA). Call it in the folder whose target compiles OUTPUT.
function(kestrune_embed mode)
  cmake_parse_arguments(ARG "" "OUTPUT;HEADER;FUNCTION;ROOT" "INPUTS" ${ARGN})
  set(root_option)
  if(ARG_ROOT)
    set(root_option --root ${ARG_ROOT})
  endif()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND kestrune_embed ${mode} --output ${ARG_OUTPUT} --header ${ARG_HEADER}
            --function ${ARG_FUNCTION} ${root_option} ${ARG_INPUTS}
    DEPENDS kestrune_embed ${ARG_INPUTS}
    COMMENT "Embedding ${ARG_FUNCTION}"
    VERBATIM)
  # Every generated file names its tables alike, and merging tables saves no parsing.
  set_source_files_properties(${ARG_OUTPUT} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
