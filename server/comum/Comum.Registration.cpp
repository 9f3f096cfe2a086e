// The shared registers' registration.
#include "Comum.Registration.h"

#include "Comum.Entidade.ContaBancaria.h"
#include "Comum.Entidade.Pessoa.h"
#include "Platform.Di.ClassRegistry.h"
#include "Vantrel.Persistence.Id.Mapper.h"

namespace Suite::Comum {

// Makes the shared entities known to the mapper under their class names. The key generators go
// first, then the code tables, places, activities and persons, and the bank account last. An
// entity added to these registers needs a line here as well.
ZUV_DI_REGISTRATION_FUNCTION(RegisterComumClasses) {
    using Platform::Orm::TMappingRegistry;
    // The mappings name their key generator by text, so that name has to be registered before a
    // mapping is built.
    Vantrel::Persistence::RegisterIdGenerators();
    TMappingRegistry::Register<TTipoPoder>("TTipoPoder");
    TMappingRegistry::Register<TTipoContaBancaria>("TTipoContaBancaria");
    TMappingRegistry::Register<TPorteEmpresa>("TPorteEmpresa");
    TMappingRegistry::Register<TTipoAdministracao>("TTipoAdministracao");
    TMappingRegistry::Register<TBanco>("TBanco");
    TMappingRegistry::Register<TCidade>("TCidade");
    TMappingRegistry::Register<TCnae>("TCnae");
    TMappingRegistry::Register<TEndereco>("TEndereco");
    // Comes after TEndereco, whose mapping it inherits.
    TMappingRegistry::Register<TPessoaEndereco>("TPessoaEndereco");
    TMappingRegistry::Register<TPessoa>("TPessoa");
    TMappingRegistry::Register<TPessoaSocio>("TPessoaSocio");
    TMappingRegistry::Register<TPessoaCnae>("TPessoaCnae");
    TMappingRegistry::Register<TContaBancaria>("TContaBancaria");
}

} // namespace Suite::Comum
