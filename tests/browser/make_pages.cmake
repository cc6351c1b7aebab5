# The browser tests' pages, made as a user makes them: icons written by make_browser_fixtures,
# converted by the built vorn-terrain and vorn-terrain-gltf --html.
#   cmake -DFIXTURES=make_browser_fixtures -DTERRAIN=vorn-terrain -DGLTF=vorn-terrain-gltf
#         -DEXAMPLE=examples/hill.ico -DDIR=PAGES -P make_pages.cmake
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
file(COPY "${EXAMPLE}" DESTINATION "${DIR}")
file(COPY_FILE "${EXAMPLE}" "${DIR}/hill_rooms.ico")
file(COPY_FILE "${EXAMPLE}" "${DIR}/empty.ico")

# Runs COMMAND... in DIR and stops the script when it fails.
function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${DIR}" RESULT_VARIABLE status
                  OUTPUT_QUIET ERROR_VARIABLE errors INPUT_FILE /dev/null)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: status ${status}\n${errors}")
  endif()
endfunction()

run("${FIXTURES}" .)
# The icon's name, then vorn-terrain's options: hill_0 and holes_0 as given, clockwise_0 wound
# the other way, rooms_0 in 16 x 16 rooms, hill_rooms_0 the example in 4 x 4 rooms, empty_0
# without a room; ramp_0 and pyramid_0 as given; plateau_0 and map_0 for the lighting check.
foreach(conversion "hill" "holes /R4" "clockwise /R4 /C" "rooms /R16" "hill_rooms /R4"
                   "empty /R-1" "ramp" "pyramid" "plateau /S1 /R4" "map /R4")
  separate_arguments(words UNIX_COMMAND "${conversion}")
  list(POP_FRONT words name)
  run("${TERRAIN}" ${name}.ico ${words})
  run("${GLTF}" --html ${name}_0.obj)
endforeach()
# Simplified, with the colours in each room's texture: hill_simplified_0 and holes_simplified_0.
foreach(name hill holes)
  run("${GLTF}" --html --max-error=1 -o ${name}_simplified_0.glb ${name}_0.obj)
endforeach()
# The lighting check's terrains simplified: plateau_e1_0, plateau_e20_0, map_e1_0, map_e20_0,
# at E = 1 with --quantize, plateau_q1_0 and map_q1_0, and with --compress, plateau_c1_0 and
# map_c1_0, and in full with --compress, plateau_cf_0 and map_cf_0; the holes picture so too,
# and in full with --compress.
foreach(name plateau map)
  foreach(error 1 20)
    run("${GLTF}" --html --max-error=${error} -o ${name}_e${error}_0.glb ${name}_0.obj)
  endforeach()
  run("${GLTF}" --html --quantize --max-error=1 -o ${name}_q1_0.glb ${name}_0.obj)
  run("${GLTF}" --html --compress --max-error=1 -o ${name}_c1_0.glb ${name}_0.obj)
  run("${GLTF}" --html --compress -o ${name}_cf_0.glb ${name}_0.obj)
endforeach()
run("${GLTF}" --html --quantize --max-error=1 -o holes_quantized_0.glb holes_0.obj)
run("${GLTF}" --html --compress --max-error=1 -o holes_compressed_0.glb holes_0.obj)
run("${GLTF}" --html --compress -o holes_compressed_full_0.glb holes_0.obj)
