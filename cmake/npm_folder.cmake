# A folder of JavaScript with its package.json and package-lock.json, copied into the build
# folder and installed there with `npm ci`, so that the source tree gets no node_modules and
# each build (the cross-build too, with the build machine's node) has its own.
#   npm_folder(TARGET SOURCE_DIR BINARY_DIR FILES...)
# makes the custom target TARGET that copies FILES (paths relative to SOURCE_DIR) and installs
# the packages; BINARY_DIR/node_modules/.package-lock.json stands for the installed packages.
function(npm_folder target source_dir binary_dir)
  set(installed ${binary_dir}/node_modules/.package-lock.json)
  file(MAKE_DIRECTORY ${binary_dir})
  add_custom_command(OUTPUT ${installed}
    COMMAND ${CMAKE_COMMAND} -E copy ${source_dir}/package.json ${source_dir}/package-lock.json
            ${binary_dir}
    # Scripts stay off: none of these packages needs its install script to work.
    COMMAND ${VORN_NPM} ci --no-audit --no-fund --ignore-scripts --loglevel=error
    WORKING_DIRECTORY ${binary_dir}
    DEPENDS ${source_dir}/package.json ${source_dir}/package-lock.json
    COMMENT "npm ci in ${binary_dir}" VERBATIM)
  set(copies)
  foreach(file IN LISTS ARGN)
    add_custom_command(OUTPUT ${binary_dir}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${source_dir}/${file} ${binary_dir}/${file}
      DEPENDS ${source_dir}/${file} VERBATIM)
    list(APPEND copies ${binary_dir}/${file})
  endforeach()
  add_custom_target(${target} DEPENDS ${installed} ${copies})
endfunction()
