// The mapping models of the shared registers: every class is in "Comum" and in those of the modules that read
// it.
#pragma once
#include <initializer_list>
#include "Platform.Orm.Mapping.h"

namespace Suite::Comum {

inline void AddModels(Platform::Orm::TEntityDeclaration& m, std::initializer_list<const char*> AModels) {
    for (const char* model : AModels)
        m.Model(model);
}

// The models of the addresses, persons and cities: the shared registers and every module that shows a person.
inline void AddPessoaModels(Platform::Orm::TEntityDeclaration& m) {
    AddModels(m, {"Comum", "Wox", "Compras", "Quv", "Administracao", "Kuz", "Protocolo"});
}

// The models of the banks, bank accounts and their kinds.
inline void AddBancoModels(Platform::Orm::TEntityDeclaration& m) {
    AddModels(m, {"Comum", "Wox", "Compras", "Quv", "Kuz"});
}

inline constexpr const char* SComumSchema = "comum";
inline constexpr const char* SGuidGenerator = "TSmartGuid36Generator";

} // namespace Suite::Comum
