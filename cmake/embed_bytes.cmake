# Writes the bytes of INPUT as a C++ source file OUTPUT that defines the array NAME and the
# constant NAME_size, for HEADER to declare. A script of CMake's own, so that it runs wherever
# the build does, the cross-build included (g++ 12 has no #embed).
#   cmake -DINPUT=... -DOUTPUT=... -DNAME=... -DHEADER=... -P embed_bytes.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line.
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Made from ${INPUT} by cmake/embed_bytes.cmake.\n"
  "#include \"${HEADER}\"\n\n"
  "const unsigned char ${NAME}[] = {\n${bytes}};\n"
  "const size_t ${NAME}_size = ${size};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
