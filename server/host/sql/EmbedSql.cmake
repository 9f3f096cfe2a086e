# cmake -DOUTPUT=<source> -DINPUTS="<kind>=<file>;..." -P EmbedSql.cmake: writes a source file that defines
# Suite::Host::BootstrapScriptText(kind) with the bytes of each file.
set(cases "")
set(arrays "")
foreach(item IN LISTS INPUTS)
  string(REPLACE "=" ";" pair "${item}")
  list(GET pair 0 kind)
  list(GET pair 1 file)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char S${kind}[] = {\n${bytes}'\\0'};\n")
  string(APPEND cases "    case TDatabaseKind::${kind}: return std::string_view(S${kind}, ${size});\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from the files of server/host/sql; do not edit.
#include \"Suite.Host.Bootstrap.h\"

namespace Suite::Host {

namespace {
${arrays}}

std::string_view BootstrapScriptText(TDatabaseKind AKind) {
    switch (AKind) {
${cases}    }
    return {};
}

}
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
