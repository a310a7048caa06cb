# The sources of each library, the one list that the native build
# (CMakeLists.txt), the browser build (web/CMakeLists.txt) and the browser
# build's native tests (web/tests/) all read. Paths are from the project's
# root; terrain_sources() gives them from another folder.
set(TERRAIN_SOURCES terrain/grid.cpp terrain/random.cpp terrain/generator.cpp terrain/mountain.cpp)
set(VIEWER_STATE_SOURCES app/viewer.cpp)
set(RENDER_FACET_SOURCES render/facet.cpp)
set(COMMANDS_SOURCES input/commands.cpp)
set(RENDER_SOURCES render/camera.cpp render/draw.cpp)
set(INPUT_SOURCES input/mouse.cpp input/keyboard.cpp)
# The start-up and frame handlers; the desktop's clock stands apart, since
# the browser build gives the viewer its seed instead.
set(SHELL_SOURCES app/shell.cpp)
set(CLOCK_SOURCES app/clock.cpp)
set(DECIMAL_SOURCES decimal/decimal.cpp)
set(LESSON_SOURCES lesson/replay.cpp lesson/stats.cpp lesson/power.cpp lesson/arith.cpp lesson/fourier.cpp
    lesson/ensemble.cpp lesson/json.cpp)
set(EXPORT_SOURCES export/link.cpp export/source.cpp export/sink.cpp export/heightmap.cpp export/mesh.cpp
    export/tiff.cpp)
set(WEB_GL_SOURCES web/gl/ff_matrix.cpp web/gl/ff_lighting.cpp web/gl/ff_lines.cpp web/gl/fixed_function.cpp)

# out = the lists named after it, each path prefixed with root/.
function(terrain_sources out root)
    set(paths)
    foreach(name ${ARGN})
        foreach(file ${${name}})
            list(APPEND paths ${root}/${file})
        endforeach()
    endforeach()
    set(${out} ${paths} PARENT_SCOPE)
endfunction()
