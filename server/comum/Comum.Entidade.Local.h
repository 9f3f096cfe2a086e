// Cities and addresses of the shared registers; the desktop's TCidade is another class.
#pragma once
#include <memory>
#include <string>
#include "Comum.Database.Types.h"
#include "Platform.Orm.Mapping.h"

namespace Suite::Comum {

class TCidade {
public:
    const std::string& Codigo() const { return FCodigo; }
    void SetCodigo(const std::string& Value) { FCodigo = Value; }
    const std::string& Descricao() const { return FDescricao; }
    void SetDescricao(const std::string& Value) { FDescricao = Value; }
    const std::string& Uf() const { return FUf; }
    void SetUf(const std::string& Value) { FUf = Value; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TCidade>& m);

private:
    std::string FCodigo, FDescricao, FUf;
};

// The root of the addresses: each kind of address keeps its own columns in a table joined on the key.
class TEndereco {
public:
    template <class T> using Nullable = Platform::Orm::Nullable<T>;
    virtual ~TEndereco() = default;
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    TEnumTipoEndereco TipoEndereco() const { return FTipoEndereco; }
    void SetTipoEndereco(TEnumTipoEndereco Value) { FTipoEndereco = Value; }
    const std::string& Logradouro() const { return FLogradouro; }
    void SetLogradouro(const std::string& Value) { FLogradouro = Value; }
    const std::string& Numero() const { return FNumero; }
    void SetNumero(const std::string& Value) { FNumero = Value; }
    const std::string& Bairro() const { return FBairro; }
    void SetBairro(const std::string& Value) { FBairro = Value; }
    const Nullable<std::string>& Complemento() const { return FComplemento; }
    void SetComplemento(const Nullable<std::string>& Value) { FComplemento = Value; }
    const std::string& Cep() const { return FCep; }
    void SetCep(const std::string& Value) { FCep = Value; }
    std::shared_ptr<TCidade> Cidade() const { return FCidade.Value(); }
    void SetCidade(const std::shared_ptr<TCidade>& Value) { FCidade.SetValue(Value); }
    static void DeclareMapping(Platform::Orm::TEntityMap<TEndereco>& m);

private:
    std::string FId;
    TEnumTipoEndereco FTipoEndereco = TEnumTipoEndereco::Residencial;
    std::string FLogradouro, FNumero, FBairro;
    Nullable<std::string> FComplemento;
    std::string FCep;
    Platform::Orm::Proxy<TCidade> FCidade;
};

// A person's address; its person is the owner whose list holds it (column "PESSOA_ID").
class TPessoaEndereco : public TEndereco {
public:
    static void DeclareMapping(Platform::Orm::TEntityMap<TPessoaEndereco>& m);
};

} // namespace Suite::Comum
