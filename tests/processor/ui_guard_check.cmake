# Run by the test processor_ui_include_fails: builds each probe (a copy of a real processor source
# with one include of a window's header in front, target keld_ui_guard_probe_N for the N-th probe)
# and fails unless every one of them is stopped by the window's guard.
#   cmake -DBUILD_DIR=<build folder> -DPROBES=<probe sources> -P ui_guard_check.cmake
set(index 0)
foreach(probe IN LISTS PROBES)
    math(EXPR index "${index} + 1")
    file(STRINGS "${probe}" include_line LIMIT_COUNT 1)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target keld_ui_guard_probe_${index}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        message(FATAL_ERROR "${include_line}: a processor source with this include compiled")
    endif()
    if(NOT output MATCHES "a header of the window's \\(look/, harp_ui/, editor/\\) reached a source")
        message(FATAL_ERROR "${include_line}: the build failed, but not at the window's guard:\n${output}")
    endif()
    message(STATUS "${include_line}: stopped by the window's guard")
endforeach()
if(index EQUAL 0)
    message(FATAL_ERROR "no probes given")
endif()
