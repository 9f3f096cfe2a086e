// The fixed code tables and the banks of the shared registers.
#pragma once
#include <cstdint>
#include <string>
#include "Platform.Orm.Mapping.h"

namespace Suite::Comum {

// A fixed table: an integer code the writer assigns and a description.
template <class TSelf> class TTabelaInterna {
public:
    std::int32_t Codigo() const { return FCodigo; }
    void SetCodigo(std::int32_t Value) { FCodigo = Value; }
    const std::string& Descricao() const { return FDescricao; }
    void SetDescricao(const std::string& Value) { FDescricao = Value; }

protected:
    // Declares the key and both columns for whichever class derives from the template. A derived
    // DeclareMapping calls it after naming its table and models, so a column added here appears in
    // the table of every derived class.
    static void DeclareColumns(Platform::Orm::TEntityMap<TSelf>& m) {
        // The members as members of the mapped class, which the mapping's pointers must name.
        std::int32_t TSelf::*codigo = &TTabelaInterna::FCodigo;
        // A pointer to a base member converts implicitly to one of the derived class, but its type
        // has to be written out for that.
        std::string TSelf::*descricao = &TTabelaInterna::FDescricao;
        // The key is given by the mapped member's name, not by the column's.
        m.Id({"Codigo"}).IdSetByProgram();
        m.Column("Codigo", codigo, "CODIGO", "integer").Required();
        m.Column("Descricao", descricao, "DESCRICAO", "varchar(255)").Required();
    }
    // Zero until a writer sets the code; no generator supplies one.
    std::int32_t FCodigo = 0;
    std::string FDescricao;
};

// Passes itself to the template, which gives the class a base and column declarations of its own
// type.
class TTipoPoder : public TTabelaInterna<TTipoPoder> {
public:
    static void DeclareMapping(Platform::Orm::TEntityMap<TTipoPoder>& m);
};

class TTipoContaBancaria : public TTabelaInterna<TTipoContaBancaria> {
public:
    static void DeclareMapping(Platform::Orm::TEntityMap<TTipoContaBancaria>& m);
};

class TPorteEmpresa : public TTabelaInterna<TPorteEmpresa> {
public:
    static void DeclareMapping(Platform::Orm::TEntityMap<TPorteEmpresa>& m);
};

class TTipoAdministracao : public TTabelaInterna<TTipoAdministracao> {
public:
    static void DeclareMapping(Platform::Orm::TEntityMap<TTipoAdministracao>& m);
};

// Stands apart from the fixed tables because its key is a generated text, while its code is an
// ordinary unique column.
class TBanco {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    const std::string& Codigo() const { return FCodigo; }
    void SetCodigo(const std::string& Value) { FCodigo = Value; }
    const std::string& Nome() const { return FNome; }
    void SetNome(const std::string& Value) { FNome = Value; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TBanco>& m);

private:
    std::string FId, FCodigo, FNome;
};

} // namespace Suite::Comum
