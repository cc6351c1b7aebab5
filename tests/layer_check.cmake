# Each layer sees the headers of the layers it names and no others. A case compiles a planted
# source of one #include with the include directories that the layer's own sources are compiled
# with: a header the layer HIDES must fail as not found, one it SEES must compile.
function(check_layer layer)
  cmake_parse_arguments(PARSE_ARGV 1 check "" "" "SEES;HIDES")
  foreach(expectation IN ITEMS sees hides)
    string(TOUPPER ${expectation} list)
    foreach(header IN LISTS check_${list})
      set(source ${CMAKE_CURRENT_BINARY_DIR}/layer_check/${layer}_${header}.cpp)
      file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
      set(test layers.${layer}.${expectation}.${header})
      add_test(NAME ${test}
               COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
                       "-I$<JOIN:$<TARGET_PROPERTY:${layer},INCLUDE_DIRECTORIES>,;-I>" ${source}
               COMMAND_EXPAND_LISTS)
      set_tests_properties(${test} PROPERTIES LABELS minimal)
      if(expectation STREQUAL "hides")
        # gcc: "NAME: No such file or directory"; clang: "'NAME' file not found".
        set_tests_properties(${test} PROPERTIES
                             PASS_REGULAR_EXPRESSION "${header}'?:? (No such file|file not found)")
      endif()
    endforeach()
  endforeach()
endfunction()

# Headers of the layers above each layer (an icon header in the platform file, a driver header
# in the icon or mesh layer), the headers a layer keeps to itself (the mesh layer's internal/),
# and those it names.
check_layer(terrain_platform SEES platform.h
            HIDES icon_reader.h file_bytes.h text_buffer.h dialogue.h report_error.h)
check_layer(terrain_error SEES report_error.h error_codes.h
            HIDES platform.h file_bytes.h terrain_writer.h command_line.h)
check_layer(terrain_icon SEES file_bytes.h platform.h report_error.h image_entry.h
            HIDES text_buffer.h terrain_writer.h dialogue.h output_files.h)
check_layer(terrain_mesh SEES text_buffer.h room_faces.h file_bytes.h report_error.h
            terrain_options.h HIDES dialogue.h output_files.h command_line.h platform.h)
check_layer(terrain_driver SEES dialogue.h icon_reader.h terrain_writer.h platform.h
            report_error.h HIDES text_buffer.h room_faces.h)
# The glTF converter stands apart: it sees tinygltf and its own headers, and of the tool's only
# the icon reader, in its sources stage, which reads icon directories with it (and never the
# error exit). Each of its stages sees its own headers and those of the stages below, none of
# a later stage.
if(VORN_GLTF_FOUND)
  check_layer(converter_sources SEES terrain.h terrain_reader.h problem.h text_fields.h
              picture_reader.h picture_terrain.h png_picture.h parallel_jobs.h icon_reader.h
              file_bytes.h
              HIDES height_simplifier.h terrain_surface.h vertex_normals.h gltf_model.h
              glb_file.h html_page.h gltf_command_line.h platform.h report_error.h)
  check_layer(converter_surface SEES terrain_surface.h simplified_rooms.h height_simplifier.h
              room_stitching.h vertex_normals.h room_texture.h terrain.h problem.h
              HIDES gltf_model.h gltf_buffer.h glb_file.h page_file.h html_page.h
              gltf_command_line.h file_bytes.h)
  check_layer(converter_model SEES gltf_model.h gltf_buffer.h tiny_gltf.h terrain_surface.h
              terrain.h HIDES glb_file.h page_file.h whole_files.h html_page.h
              gltf_command_line.h dialogue.h)
  check_layer(converter_output SEES glb_file.h page_file.h whole_files.h html_page.h
              terrain_conversion.h gltf_model.h terrain.h
              HIDES live_preview.h live_server.h gltf_command_line.h terrain_writer.h)
  check_layer(converter_live SEES live_preview.h live_server.h file_follower.h
              terrain_conversion.h problem.h HIDES gltf_command_line.h terrain_writer.h)
  check_layer(converter_command SEES gltf_command_line.h live_preview.h glb_file.h gltf_model.h
              simplified_rooms.h terrain_reader.h
              HIDES platform.h report_error.h file_bytes.h terrain_writer.h dialogue.h)
endif()

# The check above holds for includes by name alone: a quoted include is looked for beside the
# including file first, so "../driver/dialogue.h" would reach any layer's headers. No source
# or header of the layers includes by a path.
add_test(NAME layers.includes_by_name_alone
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -P ${CMAKE_CURRENT_LIST_DIR}/include_names_check.cmake)
set_tests_properties(layers.includes_by_name_alone PROPERTIES LABELS minimal)
