# KELDA_GIT_COMMIT: the abbreviated commit of the source tree, found when
# configuring; empty when the sources are not a git checkout or git is
# absent. It goes into `kelda --version` only: the package version is
# PROJECT_VERSION, and the plug-in's own numbers are fixed in its exports.
set(KELDA_GIT_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE KELDA_GIT_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE kelda_git_status ERROR_QUIET)
  if(NOT kelda_git_status EQUAL 0)
    set(KELDA_GIT_COMMIT "")
  endif()
endif()
