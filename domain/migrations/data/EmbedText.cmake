# cmake -DINPUT=<text file> -DOUTPUT=<source> -P EmbedText.cmake: writes a source file that defines
# Zuv::Migrations::BaseSchemaScript() with the bytes of INPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
math(EXPR size "${length} / 2")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT}; do not edit.
#include \"Zuv.Migrations.BaseSchema.h\"

namespace Zuv::Migrations {

namespace {
constexpr char Data[] = {
${bytes}'\\0'};
}

std::string_view BaseSchemaScript() { return std::string_view(Data, ${size}); }

}
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
