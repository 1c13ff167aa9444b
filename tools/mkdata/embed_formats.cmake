# Writes the delivered document formats (FILES, ";"-separated) into OUT as C++ entries
# {"file name", std::string_view(bytes, size)}, one per file, for printing/delivered_formats.cpp.
set(body "// Generated from tools/mkdata/formats by tools/mkdata/embed_formats.cmake.\n")
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(APPEND body "{\"${name}\", std::string_view(\n")
  # One literal per line of the file (each byte as \xHH).
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REPLACE "\\x0a" "\\x0a\"\n    \"" escaped "${escaped}")
  string(APPEND body "    \"${escaped}\", ${size})},\n")
endforeach()
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
