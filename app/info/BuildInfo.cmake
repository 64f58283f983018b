# Writes the build texts into OUTPUT, from TEMPLATE: VERSION, BUILD_NUMBER, and the commit of
# SOURCE_DIR (identifier and committer date in git's default date form). Run at every build:
#   cmake -DSOURCE_DIR=... -DTEMPLATE=... -DOUTPUT=... -DVERSION=... -DBUILD_NUMBER=... -P BuildInfo.cmake
# The output is rewritten only when a text changed, so an unchanged commit rebuilds nothing.
# When SOURCE_DIR is not itself the top of a git checkout, or git is missing, the commit texts say so.
foreach(variable SOURCE_DIR TEMPLATE OUTPUT VERSION BUILD_NUMBER)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "BuildInfo.cmake: ${variable} is not set")
    endif()
endforeach()

set(VELMIRA_VERSION "${VERSION}")
set(VELMIRA_BUILD_NUMBER "${BUILD_NUMBER}")
set(VELMIRA_UNKNOWN_COMMIT "unknown (not built from a git checkout)")
set(VELMIRA_COMMIT_HASH "${VELMIRA_UNKNOWN_COMMIT}")
set(VELMIRA_COMMIT_DATE "${VELMIRA_UNKNOWN_COMMIT}")

find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE AND IS_DIRECTORY "${SOURCE_DIR}")
    # Only the source folder itself counts: not a checkout that happens to hold it.
    get_filename_component(source "${SOURCE_DIR}" REALPATH)
    get_filename_component(parent "${source}/.." REALPATH)
    set(ENV{GIT_CEILING_DIRECTORIES} "${parent}")
    unset(ENV{GIT_DIR})
    unset(ENV{GIT_WORK_TREE})
    # The source may belong to another user (a shared or mounted checkout).
    set(git "${GIT_EXECUTABLE}" -c "safe.directory=${source}")
    execute_process(COMMAND ${git} rev-parse --verify --quiet "HEAD^{commit}"
                    WORKING_DIRECTORY "${source}"
                    RESULT_VARIABLE hash_result OUTPUT_VARIABLE hash ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${git} log -1 --no-show-signature --format=%cd --date=default HEAD
                    WORKING_DIRECTORY "${source}"
                    RESULT_VARIABLE date_result OUTPUT_VARIABLE date ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(hash_result EQUAL 0 AND date_result EQUAL 0 AND hash MATCHES "^[0-9a-f]+$" AND
       date MATCHES "^[A-Za-z]+ [A-Za-z]+ [0-9]+ [0-9:]+ [0-9]+ [-+][0-9]+$")
        set(VELMIRA_COMMIT_HASH "${hash}")
        set(VELMIRA_COMMIT_DATE "${date}")
    endif()
endif()

configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
