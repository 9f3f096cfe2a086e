// Bank accounts: the root of the accounts that other modules' registers derive from.
#pragma once
#include <memory>
#include <string>
#include "Comum.Entidade.Interna.h"

namespace Suite::Comum {

// Holds one bank account: its texts by value, its bank and kind of account through mapper proxies.
// Reading either association goes through the proxy, which the mapping declares lazy, so a read
// may have to load the row first. The setters check nothing; required columns and widths are
// stated in DeclareMapping.
class TContaBancaria {
public:
    template <class T> using Nullable = Platform::Orm::Nullable<T>;
    // Accounts of other registers derive from this class, and deleting one through a base pointer
    // needs a virtual destructor.
    virtual ~TContaBancaria() = default;
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    std::shared_ptr<TTipoContaBancaria> TipoContaBancaria() const { return FTipoContaBancaria.Value(); }
    void SetTipoContaBancaria(const std::shared_ptr<TTipoContaBancaria>& Value) {
        FTipoContaBancaria.SetValue(Value);
    }
    std::shared_ptr<TBanco> Banco() const { return FBanco.Value(); }
    void SetBanco(const std::shared_ptr<TBanco>& Value) { FBanco.SetValue(Value); }
    const std::string& Agencia() const { return FAgencia; }
    void SetAgencia(const std::string& Value) { FAgencia = Value; }
    const std::string& AgenciaDv() const { return FAgenciaDv; }
    void SetAgenciaDv(const std::string& Value) { FAgenciaDv = Value; }
    const std::string& Conta() const { return FConta; }
    void SetConta(const std::string& Value) { FConta = Value; }
    const std::string& ContaDv() const { return FContaDv; }
    void SetContaDv(const std::string& Value) { FContaDv = Value; }
    // Kept in the column "OPERACAO".
    const Nullable<std::string>& PagamentoOperacao() const { return FPagamentoOperacao; }
    void SetPagamentoOperacao(const Nullable<std::string>& Value) { FPagamentoOperacao = Value; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TContaBancaria>& m);

private:
    // Empty in a new account; the mapping names a generator for the key.
    std::string FId;
    Platform::Orm::Proxy<TTipoContaBancaria> FTipoContaBancaria;
    Platform::Orm::Proxy<TBanco> FBanco;
    std::string FAgencia, FAgenciaDv, FConta, FContaDv;
    // Nullable because the column is optional, unlike the four texts above.
    Nullable<std::string> FPagamentoOperacao;
};

} // namespace Suite::Comum
