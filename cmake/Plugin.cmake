# The gallery plugin is built from its own npm package; the module embeds the minified script.
set(ROWQUILT_PLUGIN_DIR ${CMAKE_SOURCE_DIR}/web/rowquilt)
set(ROWQUILT_PLUGIN_JS ${ROWQUILT_PLUGIN_DIR}/dist/jquery.rowquilt.min.js)
find_program(NPM_EXECUTABLE npm REQUIRED)
file(GLOB_RECURSE ROWQUILT_PLUGIN_SOURCES CONFIGURE_DEPENDS ${ROWQUILT_PLUGIN_DIR}/src/*.js)
set(ROWQUILT_PLUGIN_STAMP ${CMAKE_BINARY_DIR}/web-rowquilt-npm-ci.stamp)
add_custom_command(
  OUTPUT ${ROWQUILT_PLUGIN_STAMP}
  COMMAND ${NPM_EXECUTABLE} ci --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${ROWQUILT_PLUGIN_STAMP}
  DEPENDS ${ROWQUILT_PLUGIN_DIR}/package-lock.json ${ROWQUILT_PLUGIN_DIR}/package.json
  WORKING_DIRECTORY ${ROWQUILT_PLUGIN_DIR}
  COMMENT "Installing the gallery plugin's npm packages"
  VERBATIM)
add_custom_command(
  OUTPUT ${ROWQUILT_PLUGIN_JS}
  COMMAND ${NPM_EXECUTABLE} run --silent build
  DEPENDS ${ROWQUILT_PLUGIN_STAMP} ${ROWQUILT_PLUGIN_SOURCES}
  WORKING_DIRECTORY ${ROWQUILT_PLUGIN_DIR}
  COMMENT "Building jquery.rowquilt.min.js"
  VERBATIM)
add_custom_target(rowquilt_plugin DEPENDS ${ROWQUILT_PLUGIN_JS})
