# cmake -DDIR=<package folder> -DNPM=<npm> -P NpmCi.cmake
# Runs "npm ci" in the folder unless its node_modules already matches the lock file. The check is
# made here rather than by the build tool, because several build trees share one source folder.
set(lock "${DIR}/package-lock.json")
set(installed "${DIR}/node_modules/.package-lock.json")
if(EXISTS "${installed}" AND NOT "${lock}" IS_NEWER_THAN "${installed}")
  return()
endif()
message(STATUS "npm ci in ${DIR}")
execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY "${DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm ci failed in ${DIR}")
endif()
