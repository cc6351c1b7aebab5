# Links `target` to zlib where it is found (Debian: zlib1g-dev, and libz-mingw-w64-dev for the
# Windows build, linked statically there so that the executable needs no DLL beside it), with
# VORN_HAVE_ZLIB defined for its sources; sets ZLIB_FOUND for the caller.
function(vorn_link_zlib target)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    set(ZLIB_USE_STATIC_LIBS ON)
  endif()
  find_package(ZLIB QUIET)
  if(ZLIB_FOUND)
    target_link_libraries(${target} PRIVATE ZLIB::ZLIB)
    target_compile_definitions(${target} PRIVATE VORN_HAVE_ZLIB)
  endif()
  set(ZLIB_FOUND ${ZLIB_FOUND} PARENT_SCOPE)
endfunction()
