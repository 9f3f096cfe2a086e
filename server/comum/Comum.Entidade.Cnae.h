// The economic activities (CNAE) of the shared registers; the desktop's TCnae is another class.
#pragma once
#include <cstdint>
#include <string>
#include "Platform.Orm.Mapping.h"

namespace Suite::Comum {

// Carries one economic activity as plain values between the mapper and its callers. The setters
// store what they are given without a check, so lengths and required columns are stated in
// DeclareMapping alone. That function is a static member because it has to name the private
// fields.
class TCnae {
public:
    template <class T> using Nullable = Platform::Orm::Nullable<T>;
    std::int32_t Id() const { return FId; }
    void SetId(std::int32_t Value) { FId = Value; }
    const std::string& Sessao() const { return FSessao; }
    void SetSessao(const std::string& Value) { FSessao = Value; }
    const Nullable<std::string>& Divisao() const { return FDivisao; }
    void SetDivisao(const Nullable<std::string>& Value) { FDivisao = Value; }
    const Nullable<std::string>& Grupo() const { return FGrupo; }
    void SetGrupo(const Nullable<std::string>& Value) { FGrupo = Value; }
    const Nullable<std::string>& Classe() const { return FClasse; }
    void SetClasse(const Nullable<std::string>& Value) { FClasse = Value; }
    const Nullable<std::string>& Subclasse() const { return FSubclasse; }
    void SetSubclasse(const Nullable<std::string>& Value) { FSubclasse = Value; }
    const std::string& Denominacao() const { return FDenominacao; }
    void SetDenominacao(const std::string& Value) { FDenominacao = Value; }
    const Nullable<std::string>& NotaExplicativa() const { return FNotaExplicativa; }
    void SetNotaExplicativa(const Nullable<std::string>& Value) { FNotaExplicativa = Value; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TCnae>& m);

private:
    // Stays 0 until SetId is called; two new activities left without a code would both carry key
    // 0.
    std::int32_t FId = 0;
    std::string FSessao;
    // Null means that the row gives no code at this level, which differs from an empty text.
    Nullable<std::string> FDivisao, FGrupo, FClasse, FSubclasse;
    std::string FDenominacao;
    Nullable<std::string> FNotaExplicativa;
};

} // namespace Suite::Comum
