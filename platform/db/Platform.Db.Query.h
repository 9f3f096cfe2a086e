// The query contract: SQL text as lines, :NAME parameters, typed fields and a buffered forward-reading
// cursor.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Rtl.Variant.h"

namespace Platform::Db {

// Declared types of fields. Integer is smallint/integer, Int64 bigint, Decimal numeric(p,s)/decimal(p,s) with
// a scale above zero, Memo a text blob, Blob a binary blob (bytea on PostgreSQL), Bytes a fixed binary text
// (Firebird CHAR ... CHARACTER SET OCTETS).
enum class TFieldType {
    Unknown,
    String,
    Integer,
    Int64,
    Decimal,
    Double,
    Boolean,
    Date,
    Time,
    DateTime,
    Memo,
    Blob,
    Bytes
};

const char* FieldTypeName(TFieldType type);

// One column of the open result set. Reads follow the current record; on an empty result set every field is
// null. Typed reads convert as Platform::Rtl::TValue does (null reads as 0, "" and false).
class TField {
public:
    TField(std::string name, TFieldType dataType, int size, int precision, int scale,
           bool fixedLength = false, bool wideText = false);

    const std::string& FieldName() const { return FName; }
    TFieldType DataType() const { return FDataType; }
    // Characters for text, bytes for binary text, 0 for others.
    int Size() const { return FSize; }
    // Digits and decimals of numeric(p,s); precision 0 when the driver cannot tell.
    int Precision() const { return FPrecision; }
    int Scale() const { return FScale; }
    // Text of a fixed length (CHAR, padded by the server), and text whose characters may take more than one
    // byte (the connection's character set is UTF-8), as the data-access components tell fixed and wide text.
    bool IsFixedLength() const { return FFixedLength; }
    bool IsWideText() const { return FWideText; }

    bool IsNull() const { return Value().IsNull(); }
    const Platform::Rtl::TValue& Value() const;
    std::string AsString() const { return Value().AsString(); }
    std::int32_t AsInteger() const { return Value().AsInteger(); }
    std::int64_t AsInt64() const { return Value().AsInt64(); }
    Platform::Rtl::TDecimal AsDecimal() const { return Value().AsDecimal(); }
    double AsFloat() const { return Value().AsDouble(); }
    bool AsBoolean() const { return Value().AsBoolean(); }
    Platform::Rtl::TDateTime AsDateTime() const { return Value().AsDateTime(); }
    Platform::Rtl::TBytes AsBytes() const { return Value().AsBytes(); }

    // Used by the query to point the field at the current record's value.
    void Bind(const Platform::Rtl::TValue* value) { FValue = value; }

private:
    std::string FName;
    TFieldType FDataType;
    int FSize, FPrecision, FScale;
    bool FFixedLength, FWideText;
    const Platform::Rtl::TValue* FValue = nullptr;
};

// The fields of a query, in the order of the select list. Lookup by name ignores case.
class TFields {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // EDatabaseError "List index out of bounds (%d)".
    TField& operator[](int index) const;
    // EDatabaseError "Field '%s' not found".
    TField& FieldByName(std::string_view name) const;
    TField* FindField(std::string_view name) const;

    void Clear() { FItems.clear(); }
    TField& Add(std::unique_ptr<TField> field);

private:
    std::vector<std::unique_ptr<TField>> FItems;
};

// One :NAME parameter. The same name used twice in a statement is one parameter.
class TParam {
public:
    explicit TParam(std::string name) : FName(std::move(name)) {}
    const std::string& Name() const { return FName; }
    const Platform::Rtl::TValue& Value() const { return FValue; }
    void SetValue(Platform::Rtl::TValue value) { FValue = std::move(value); }
    void Clear() { FValue = {}; }
    bool IsNull() const { return FValue.IsNull(); }

private:
    std::string FName;
    Platform::Rtl::TValue FValue;
};

// The parameters of a query in the order of their first appearance in the text. Lookup by name ignores case.
class TParams {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // EDatabaseError "List index out of bounds (%d)".
    TParam& operator[](int index) const;
    // EDatabaseError "Parameter '%s' not found".
    TParam& ParamByName(std::string_view name) const;
    TParam* FindParam(std::string_view name) const;

    void Clear() { FItems.clear(); }
    TParam& Add(std::string name);

private:
    std::vector<std::unique_ptr<TParam>> FItems;
};

// Visible: RecordCount is the number of records fetched so far. Total: the number of records of the whole
// result (the rest is fetched on the first question).
enum class TRecordCountMode { Visible, Total };

// A statement on a connection. Changing the text closes the query and rebuilds the parameter list; values are
// always sent as bound parameters, never written into the text.
class IDBQuery {
public:
    virtual ~IDBQuery() = default;

    // Statement text as lines, joined with line breaks when run.
    virtual const std::vector<std::string>& SQL() const = 0;
    virtual void SetSQL(std::vector<std::string> lines) = 0;
    virtual void SetSQLText(std::string_view text) = 0;
    virtual std::string SQLText() const = 0;
    virtual void ClearSQL() = 0;
    virtual void AddSQL(std::string_view line) = 0;

    // When false the text is sent as written, without looking for :NAME parameters (scripts and stored
    // procedure bodies, whose :variables belong to the procedure language). Default true; statements that
    // create or alter a procedure, trigger or function are never scanned.
    virtual bool ParamCheck() const = 0;
    virtual void SetParamCheck(bool value) = 0;

    virtual TParams& Params() = 0;
    TParam& ParamByName(std::string_view name) { return Params().ParamByName(name); }
    int ParamCount() { return Params().Count(); }

    // Opens the result set of a select, of a selectable procedure or of an executable procedure's output
    // (one record). EDatabaseError when the statement returns no result set.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Active() const = 0;
    void SetActive(bool value) { value ? Open() : Close(); }
    // Runs any statement; a result set, if any, is discarded.
    virtual void ExecSQL() = 0;
    // Closes the query, makes sql the only line and runs it.
    virtual void ExecSQL(std::string_view sql) = 0;
    // Rows changed by the last ExecSQL, -1 when the server does not tell.
    virtual std::int64_t RowsAffected() const = 0;
    // Closes the query and gives its prepared statement back to the connection, which keeps it among the
    // statements no query holds (under the same rules) or frees it; the text and the parameters stay, so the
    // next run takes the statement back or prepares it again.
    virtual void Unprepare() = 0;

    virtual TFields& Fields() = 0;
    TField& FieldByName(std::string_view name) { return Fields().FieldByName(name); }
    TField* FindField(std::string_view name) { return Fields().FindField(name); }
    int FieldCount() { return Fields().Count(); }

    // Navigation over the records read so far and on to the end, as a data set moves.
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    virtual bool IsEmpty() const = 0;
    // 1-based number of the current record, 0 when there is none.
    virtual int RecNo() const = 0;
    virtual int RecordCount() = 0;
    virtual void FetchAll() = 0;

    virtual TRecordCountMode RecordCountMode() const = 0;
    virtual void SetRecordCountMode(TRecordCountMode mode) = 0;

    // Reads the rest of the open result and hands over its records (one value per field, in field order)
    // without copying them, from the first on; the query is closed afterwards.
    virtual std::vector<std::vector<Platform::Rtl::TValue>> TakeRecords();
};

using IDBQueryPtr = std::unique_ptr<IDBQuery>;

} // namespace Platform::Db
