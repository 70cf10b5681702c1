# The gallery plugin is built from its own npm package; the module embeds the minified script.
set(ROWQUILT_PLUGIN_DIR ${CMAKE_SOURCE_DIR}/web/rowquilt)
set(ROWQUILT_PLUGIN_JS ${ROWQUILT_PLUGIN_DIR}/dist/jquery.rowquilt.min.js)
find_program(NPM_EXECUTABLE npm REQUIRED)
find_program(NODE_EXECUTABLE node REQUIRED)

# rowquilt_npm_ci(<target> <folder>): a target that installs the folder's npm packages from its
# lock file when they are missing or out of date.
function(rowquilt_npm_ci target dir)
  add_custom_target(${target}
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DNPM=${NPM_EXECUTABLE} -P ${CMAKE_SOURCE_DIR}/cmake/NpmCi.cmake
    BYPRODUCTS ${dir}/node_modules/.package-lock.json
    COMMENT "Checking the npm packages of ${dir}"
    VERBATIM)
endfunction()

rowquilt_npm_ci(rowquilt_plugin_npm ${ROWQUILT_PLUGIN_DIR})
file(GLOB_RECURSE ROWQUILT_PLUGIN_SOURCES CONFIGURE_DEPENDS ${ROWQUILT_PLUGIN_DIR}/src/*.js)
add_custom_command(
  OUTPUT ${ROWQUILT_PLUGIN_JS}
  COMMAND ${NPM_EXECUTABLE} run --silent build
  DEPENDS ${ROWQUILT_PLUGIN_SOURCES} ${ROWQUILT_PLUGIN_DIR}/package-lock.json ${ROWQUILT_PLUGIN_DIR}/build.mjs
  WORKING_DIRECTORY ${ROWQUILT_PLUGIN_DIR}
  COMMENT "Building jquery.rowquilt.min.js"
  VERBATIM)
add_custom_target(rowquilt_plugin DEPENDS ${ROWQUILT_PLUGIN_JS})
add_dependencies(rowquilt_plugin rowquilt_plugin_npm)

if(ROWQUILT_TESTS)
  # The plugin's own browser tests (headless Chromium), run once per test run.
  enable_testing()
  add_test(NAME plugin_browser_tests COMMAND ${NPM_EXECUTABLE} test WORKING_DIRECTORY ${ROWQUILT_PLUGIN_DIR})
  set_tests_properties(plugin_browser_tests PROPERTIES LABELS browser TIMEOUT 600
    ENVIRONMENT "TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output/plugin_browser_tests")
  # The plugin's benchmarks print their figures (ratios against the baseline in the same browser
  # run); they assert no timing, so the entry fails only when a benchmark cannot run.
  add_test(NAME plugin_benchmarks COMMAND ${NPM_EXECUTABLE} run bench WORKING_DIRECTORY ${ROWQUILT_PLUGIN_DIR})
  set_tests_properties(plugin_benchmarks PROPERTIES LABELS "browser;bench" TIMEOUT 600 RUN_SERIAL TRUE)
endif()
