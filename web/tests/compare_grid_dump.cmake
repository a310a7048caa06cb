# Runs the native and the wasm build of a dump (grid_dump, deviate_dump) and
# fails unless their outputs are equal line for line.
# cmake -DNATIVE=exe -DWASM=grid_dump.js -DNODE=node [-DEXPECTED_LINES=n] -P.
# grid_dump: 5 seeds x 6 levels x 4 H x 2 modes.
if(NOT DEFINED EXPECTED_LINES)
    set(EXPECTED_LINES 240)
endif()

if(NOT EXISTS "${WASM}")
    message(FATAL_ERROR "no ${WASM}: build it with emcmake cmake -S web -B build-web "
                        "&& cmake --build build-web --target grid_dump, or set WEB_BUILD_DIR")
endif()

execute_process(COMMAND "${NATIVE}" OUTPUT_VARIABLE native RESULT_VARIABLE native_rc)
# Node 20 with the output of emscripten 3.1.6 needs its fetch turned off.
execute_process(COMMAND "${NODE}" --no-experimental-fetch "${WASM}"
                OUTPUT_VARIABLE wasm RESULT_VARIABLE wasm_rc)
if(NOT native_rc EQUAL 0 OR NOT wasm_rc EQUAL 0)
    message(FATAL_ERROR "${WASM}: native exit ${native_rc}, wasm exit ${wasm_rc}")
endif()

string(REGEX MATCHALL "[^\n]+" native_lines "${native}")
string(REGEX MATCHALL "[^\n]+" wasm_lines "${wasm}")
list(LENGTH native_lines native_count)
list(LENGTH wasm_lines wasm_count)
if(NOT native_count EQUAL EXPECTED_LINES OR NOT wasm_count EQUAL EXPECTED_LINES)
    message(FATAL_ERROR "expected ${EXPECTED_LINES} lines, native gave ${native_count}, wasm ${wasm_count}")
endif()

set(differing 0)
math(EXPR last "${EXPECTED_LINES} - 1")
foreach(i RANGE ${last})
    list(GET native_lines ${i} n)
    list(GET wasm_lines ${i} w)
    if(NOT n STREQUAL w)
        if(differing LESS 5)
            message("native: ${n}\nwasm:   ${w}")
        endif()
        math(EXPR differing "${differing} + 1")
    endif()
endforeach()
if(differing GREATER 0)
    message(FATAL_ERROR "${differing} of ${EXPECTED_LINES} lines differ between wasm and native")
endif()
message(STATUS "${EXPECTED_LINES} lines equal in wasm and native")
