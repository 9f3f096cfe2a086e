// JSON text of a query's records.
#include "UFuncoesJSON.h"

#include <cstdio>
#include "Platform.Db.Query.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::App {

namespace {

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char32_t c : Platform::Rtl::Utf8ToUtf32(text)) {
        char buffer[16];
        switch (c) {
        case U'"':
            out += "\\\"";
            break;
        case U'\\':
            out += "\\\\";
            break;
        case U'\b':
            out += "\\b";
            break;
        case U'\f':
            out += "\\f";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'\t':
            out += "\\t";
            break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else if (c < 0x10000) {
                std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                out += buffer;
            } else {
                const char32_t v = c - 0x10000;
                std::snprintf(buffer, sizeof buffer, "\\u%04x\\u%04x",
                              static_cast<unsigned>(0xD800 + (v >> 10)),
                              static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
                out += buffer;
            }
        }
    }
    return out + "\"";
}

std::string Value(const Platform::Db::TField& field) {
    using Platform::Db::TFieldType;
    // Tested before the type, so a NULL number or text comes out as null and not as 0 or "".
    if (field.IsNull())
        return "null";
    switch (field.DataType()) {
    case TFieldType::String:
    case TFieldType::Memo:
        return Quoted(field.AsString());
    case TFieldType::Integer:
        return std::to_string(field.AsInteger());
    case TFieldType::Boolean:
        return field.AsBoolean() ? "true" : "false";
    case TFieldType::Date:
        return Quoted(Platform::Rtl::FormatDateTime("yyyy-mm-dd", field.AsDateTime()));
    case TFieldType::DateTime:
        return Quoted(Platform::Rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", field.AsDateTime()));
    case TFieldType::Double:
    case TFieldType::Decimal:
        // Invariant settings keep the decimal separator a point whatever the locale; a comma would
        // break the JSON. 2.5 is written as 2.5, without padding zeros.
        return Platform::Rtl::FormatFloat("0.####", field.AsFloat(),
                                          Platform::Rtl::TFormatSettings::Invariant());
    default:
        return "null";
    }
}

} // namespace

// Moves the dataset's own cursor: a non-empty dataset is left at its end, so a caller that needs
// its position must restore it. An empty one gives "[]".
std::string TFuncoesSO::DatasetToJSON(Platform::Db::IDBQuery& Dataset) {
    std::string json = "[";
    if (!Dataset.IsEmpty()) {
        bool firstRecord = true;
        for (Dataset.First(); !Dataset.Eof(); Dataset.Next()) {
            json += firstRecord ? "{" : ",{";
            firstRecord = false;
            auto& fields = Dataset.Fields();
            for (int i = 0; i < fields.Count(); ++i) {
                if (i > 0)
                    json += ",";
                json += Quoted(fields[i].FieldName()) + ":" + Value(fields[i]);
            }
            json += "}";
        }
    }
    return json + "]";
}

} // namespace Zuv::App
