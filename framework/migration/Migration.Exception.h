// The errors of the migration engine: one class per failed precondition, carrying the names involved.
#pragma once
#include <string>
#include <utility>
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Migration {

// The short name of the run-time library's base exception for the declarations below.
using TRtlException = Platform::Rtl::Exception;

ZUV_DECLARE_EXCEPTION(ESchemaMigrationException, TRtlException)
ZUV_DECLARE_EXCEPTION(EConstraintException, ESchemaMigrationException)

// No migration lies between the recorded and the target version. Deliberately outside the schema family.
class ENoClassMigrationDetected : public TRtlException {
public:
    ENoClassMigrationDetected() : TRtlException("") {}
    const char* ClassName() const noexcept override { return "ENoClassMigrationDetected"; }
};

// The version table's flag says a migration is already running. A run that died half-way leaves the flag set;
// clearing it is for whoever knows no run is alive (the update wizard), never for a new run.
class EMigrationAlreadyRunning : public TRtlException {
public:
    EMigrationAlreadyRunning()
        : TRtlException("A base de dados está marcada como em atualização: outra atualização está em andamento "
                        "ou uma anterior foi interrompida. A atualização não foi iniciada.") {}
    const char* ClassName() const noexcept override { return "EMigrationAlreadyRunning"; }
};

// Each class takes the names it carries, optionally followed by the message; without one the message is
// empty.
class ETableExist : public ESchemaMigrationException {
public:
    explicit ETableExist(std::string _Table) : ETableExist(std::move(_Table), std::string()) {}
    ETableExist(std::string _Table, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "ETableExist"; }
    const std::string& Table() const { return FTable; }

private:
    std::string FTable;
};

class ETableNotExist : public ESchemaMigrationException {
public:
    explicit ETableNotExist(std::string _Table) : ETableNotExist(std::move(_Table), std::string()) {}
    ETableNotExist(std::string _Table, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "ETableNotExist"; }
    const std::string& Table() const { return FTable; }

private:
    std::string FTable;
};

class EColumnExist : public ESchemaMigrationException {
public:
    EColumnExist(std::string _Column, std::string _Table)
        : EColumnExist(std::move(_Column), std::move(_Table), std::string()) {}
    EColumnExist(std::string _Column, std::string _Table, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FColumn(std::move(_Column)), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "EColumnExist"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

class EColumnNotExist : public ESchemaMigrationException {
public:
    EColumnNotExist(std::string _Column, std::string _Table)
        : EColumnNotExist(std::move(_Column), std::move(_Table), std::string()) {}
    EColumnNotExist(std::string _Column, std::string _Table, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FColumn(std::move(_Column)), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "EColumnNotExist"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

class EColumnAlreadyNullable : public ESchemaMigrationException {
public:
    EColumnAlreadyNullable(std::string _Column, std::string _Table)
        : EColumnAlreadyNullable(std::move(_Column), std::move(_Table), std::string()) {}
    EColumnAlreadyNullable(std::string _Column, std::string _Table, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FColumn(std::move(_Column)), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "EColumnAlreadyNullable"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

class EColumnNotIsNullable : public ESchemaMigrationException {
public:
    EColumnNotIsNullable(std::string _Column, std::string _Table)
        : EColumnNotIsNullable(std::move(_Column), std::move(_Table), std::string()) {}
    EColumnNotIsNullable(std::string _Column, std::string _Table, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FColumn(std::move(_Column)), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "EColumnNotIsNullable"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

class EColumnIsPrimaryKey : public ESchemaMigrationException {
public:
    EColumnIsPrimaryKey(std::string _Column, std::string _Table)
        : EColumnIsPrimaryKey(std::move(_Column), std::move(_Table), std::string()) {}
    EColumnIsPrimaryKey(std::string _Column, std::string _Table, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FColumn(std::move(_Column)), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "EColumnIsPrimaryKey"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

class EColumnHaveNullValues : public ESchemaMigrationException {
public:
    EColumnHaveNullValues(std::string _Column, std::string _Table)
        : EColumnHaveNullValues(std::move(_Column), std::move(_Table), std::string()) {}
    EColumnHaveNullValues(std::string _Column, std::string _Table, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FColumn(std::move(_Column)), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "EColumnHaveNullValues"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

class EColumnHaveDuplicateValues : public ESchemaMigrationException {
public:
    EColumnHaveDuplicateValues(std::string _Column, std::string _Table)
        : EColumnHaveDuplicateValues(std::move(_Column), std::move(_Table), std::string()) {}
    EColumnHaveDuplicateValues(std::string _Column, std::string _Table, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FColumn(std::move(_Column)), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "EColumnHaveDuplicateValues"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

class EIndexExist : public ESchemaMigrationException {
public:
    EIndexExist(std::string _Name, std::string _Table)
        : EIndexExist(std::move(_Name), std::move(_Table), std::string()) {}
    EIndexExist(std::string _Name, std::string _Table, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FName(std::move(_Name)), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "EIndexExist"; }
    const std::string& Name() const { return FName; }
    const std::string& Table() const { return FTable; }

private:
    std::string FName;
    std::string FTable;
};

class EIndexNotExist : public ESchemaMigrationException {
public:
    explicit EIndexNotExist(std::string _Name) : EIndexNotExist(std::move(_Name), std::string()) {}
    EIndexNotExist(std::string _Name, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FName(std::move(_Name)) {}
    const char* ClassName() const noexcept override { return "EIndexNotExist"; }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

class ESequenceExist : public ESchemaMigrationException {
public:
    explicit ESequenceExist(std::string _SequenceName)
        : ESequenceExist(std::move(_SequenceName), std::string()) {}
    ESequenceExist(std::string _SequenceName, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FName(std::move(_SequenceName)) {}
    const char* ClassName() const noexcept override { return "ESequenceExist"; }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

class ESequenceNotExist : public ESchemaMigrationException {
public:
    explicit ESequenceNotExist(std::string _SequenceName)
        : ESequenceNotExist(std::move(_SequenceName), std::string()) {}
    ESequenceNotExist(std::string _SequenceName, const std::string& _Msg)
        : ESchemaMigrationException(_Msg), FName(std::move(_SequenceName)) {}
    const char* ClassName() const noexcept override { return "ESequenceNotExist"; }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

class EPrimaryKeyExist : public EConstraintException {
public:
    explicit EPrimaryKeyExist(std::string _Table) : EPrimaryKeyExist(std::move(_Table), std::string()) {}
    EPrimaryKeyExist(std::string _Table, const std::string& _Msg)
        : EConstraintException(_Msg), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "EPrimaryKeyExist"; }
    const std::string& Table() const { return FTable; }

private:
    std::string FTable;
};

class EPrimaryKeyNotExist : public EConstraintException {
public:
    explicit EPrimaryKeyNotExist(std::string _Table)
        : EPrimaryKeyNotExist(std::move(_Table), std::string()) {}
    EPrimaryKeyNotExist(std::string _Table, const std::string& _Msg)
        : EConstraintException(_Msg), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "EPrimaryKeyNotExist"; }
    const std::string& Table() const { return FTable; }

private:
    std::string FTable;
};

class EForeignKeyExist : public EConstraintException {
public:
    EForeignKeyExist(std::string _Name, std::string _ChildTable)
        : EForeignKeyExist(std::move(_Name), std::move(_ChildTable), std::string()) {}
    EForeignKeyExist(std::string _Name, std::string _ChildTable, const std::string& _Msg)
        : EConstraintException(_Msg), FName(std::move(_Name)), FChildTable(std::move(_ChildTable)) {}
    const char* ClassName() const noexcept override { return "EForeignKeyExist"; }
    const std::string& Name() const { return FName; }
    const std::string& ChildTable() const { return FChildTable; }

private:
    std::string FName;
    std::string FChildTable;
};

class EForeignKeyNotExist : public EConstraintException {
public:
    EForeignKeyNotExist(std::string _Name, std::string _ChildTable)
        : EForeignKeyNotExist(std::move(_Name), std::move(_ChildTable), std::string()) {}
    EForeignKeyNotExist(std::string _Name, std::string _ChildTable, const std::string& _Msg)
        : EConstraintException(_Msg), FName(std::move(_Name)), FChildTable(std::move(_ChildTable)) {}
    const char* ClassName() const noexcept override { return "EForeignKeyNotExist"; }
    const std::string& Name() const { return FName; }
    const std::string& ChildTable() const { return FChildTable; }

private:
    std::string FName;
    std::string FChildTable;
};

class ECheckExist : public EConstraintException {
public:
    ECheckExist(std::string _Name, std::string _Table)
        : ECheckExist(std::move(_Name), std::move(_Table), std::string()) {}
    ECheckExist(std::string _Name, std::string _Table, const std::string& _Msg)
        : EConstraintException(_Msg), FName(std::move(_Name)), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "ECheckExist"; }
    const std::string& Name() const { return FName; }
    const std::string& Table() const { return FTable; }

private:
    std::string FName;
    std::string FTable;
};

class ECheckNotExist : public EConstraintException {
public:
    ECheckNotExist(std::string _Name, std::string _Table)
        : ECheckNotExist(std::move(_Name), std::move(_Table), std::string()) {}
    ECheckNotExist(std::string _Name, std::string _Table, const std::string& _Msg)
        : EConstraintException(_Msg), FName(std::move(_Name)), FTable(std::move(_Table)) {}
    const char* ClassName() const noexcept override { return "ECheckNotExist"; }
    const std::string& Name() const { return FName; }
    const std::string& Table() const { return FTable; }

private:
    std::string FName;
    std::string FTable;
};

} // namespace Vantrel::Migration
