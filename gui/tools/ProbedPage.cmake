# kestrune_probed_page(TARGET target FUNCTION qualified::name HEADER header PROBE [helper.js...] probe.js)
# The embedded front end with the PROBE scripts (beside the calling CMakeLists.txt) loaded in
# their order after the page's own scripts, compiled into TARGET as the asset table FUNCTION
# declared in HEADER. Call it in TARGET's folder.
function(kestrune_probed_page)
  cmake_parse_arguments(ARG "" "TARGET;FUNCTION;HEADER" "PROBE" ${ARGN})
  set(frontend ${PROJECT_SOURCE_DIR}/gui/frontend)
  string(REGEX REPLACE ".*::" "" name ${ARG_FUNCTION})
  set(pages ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(MAKE_DIRECTORY ${pages} ${generated})
  file(READ ${frontend}/index.html index_html)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${frontend}/index.html)
  set(probe_tags "")
  foreach(probe ${ARG_PROBE})
    string(APPEND probe_tags "\n<script src=\"${probe}\"></script>")
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${probe} ${pages}/${probe} COPYONLY)
  endforeach()
  string(REPLACE "<script src=\"config_dialog.js\"></script>" "<script src=\"config_dialog.js\"></script>${probe_tags}"
         probed_index_html "${index_html}")
  file(WRITE ${pages}/index.html "${probed_index_html}")
  get_property(frontend_scripts GLOBAL PROPERTY kestrune_frontend_scripts)
  foreach(script ${frontend_scripts})
    configure_file(${frontend}/${script} ${pages}/${script} COPYONLY)
  endforeach()
  list(TRANSFORM frontend_scripts PREPEND ${pages}/ OUTPUT_VARIABLE page_scripts)
  configure_file(${frontend}/styles.css ${pages}/styles.css COPYONLY)
  list(TRANSFORM ARG_PROBE PREPEND ${pages}/ OUTPUT_VARIABLE probe_scripts)
  kestrune_embed(assets OUTPUT ${generated}/${name}.cpp HEADER ${ARG_HEADER}
    FUNCTION ${ARG_FUNCTION} ROOT ${pages}
    INPUTS ${pages}/styles.css ${page_scripts} ${pages}/index.html ${probe_scripts})
  target_sources(${ARG_TARGET} PRIVATE ${generated}/${name}.cpp)
endfunction()
