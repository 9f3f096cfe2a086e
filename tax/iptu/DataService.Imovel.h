// The data service of the property register: versioned rows, owner change and cancellation with their guards,
// codes and sequentials, the web access code, cartographic locations and the counts of the lists.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "DataService.Interfaces.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Instances.Declarations.h"

namespace Zuv::Iptu {

// The register window's class name, under which the program registers it (TIptuShell::RegistrarFormCadastro).
inline constexpr const char* SFormCadastroImovel = "TFCadImovel";

// Works on its data-access object's connection. It may be built over an untyped data-access object (the
// processing thread does), so it reaches its entities through the untyped contract. Unknown property ids are
// refused with Vantrel::Core::EBusinessException before anything is written.
class TImovelService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TImovel>,
                       public virtual Zuv::Model::IImovelService {
public:
    using TGenericDataService::TGenericDataService;
    ~TImovelService() override;

    // Permission "LAN_IMO_EDI", then the register window through the form manager: editing for a property
    // in force, viewing for a cancelled one. The callback runs after the window closed.
    void EditarImovel(int id_imovel, const Zuv::Model::TProc& Callback) override;
    void EditarImovel(int id_imovel, const Zuv::Model::TProc& Callback, bool ManterSequencial) override;
    void EditarImovel(const std::shared_ptr<Zuv::Model::TImovel>& imovel,
                      const Zuv::Model::TProc& Callback) override;
    void EditarImovel(const std::shared_ptr<Zuv::Model::TImovel>& imovel, const Zuv::Model::TProc& Callback,
                      bool ManterSequencial) override;
    void EditarImovel(const std::shared_ptr<Zuv::Model::TImovel>& imovel, const Zuv::Model::TProc& Callback,
                      bool ManterSequencial, bool Modal) override;
    // The id of item cod_item of the factor (exact code), as text; "0" when there is none. The items are read
    // once per service object.
    std::string GetIdItem(const std::string& fator, int cod_item) override;
    // The next code of the sequence; without AIncValue a preview that does not take it.
    int getProxCodigoImovel() override;
    int getProxCodigoImovel(bool AIncValue) override;
    // The highest sequential of the code (0 for a code without rows), and one more.
    int getSequencialAtual(int ACodigoImovel) override;
    int getProxSequencial(int ACodigoImovel) override;
    // A new version of the property with the new owner and the owner's address for correspondence, and its
    // history row, in one transaction.
    void AlterarProprietario(int AIdItbi, int AIdImovel, int ANovoProprietarioId) override;
    void RestaurarProprietario(int AIdItbi, int AIdImovel, int AProprietarioId) override;
    // A new version with command "C" and the reason, numbered after the property's highest version.
    void CancelarImovel(int AIdImovel, int AIdMotivoCancelamento) override;
    bool ExisteIPTULancado(int ACodigoImovel) override;
    bool ExisteDebito(int ACodigoImovel) override;
    bool ExisteImovel(int distrito, int setor, int quadra, int lote, int unidade, int ACodigoImovel) override;
    // The stored code, else 10 upper-case hexadecimal digits from the cryptographic random source.
    std::string GetSenhaWeb(const std::shared_ptr<Zuv::Model::TImovel>& imovel) override;
    // Every version of the code gets the access code, on this service's connection (Query is not used).
    void SalvarSenhaImovel(int ACodigoImovel, const std::string& senha,
                           const std::shared_ptr<Vantrel::Persistence::IQuery>& Query) override;
    bool podeAlterarProprietario(int id_imovel) override;
    bool podeCancelar(int id_imovel) override;
    bool podeCancelar(const std::shared_ptr<Zuv::Model::TImovel>& imovel) override;
    int getQtdImoveisAtivos(const std::string& _sql, const Zuv::Model::TParametrosSql& _params = {}) override;
    int getQtdImoveisCancelados(const std::string& _sql,
                                const Zuv::Model::TParametrosSql& _params = {}) override;
    std::string LocalizacaoCartografica(int AIdImovel) override;
    std::string LocalizacaoCartografica(int distrito, int setor, int quadra, int lote, int unidade) override;
    // Over the properties in force; empty when there are none.
    std::string getMenorLocalizacaoCartografica() override;
    std::string getMaiorLocalizacaoCartografica() override;
    int qtdImoveisNaFaixa(int distrito1, int setor1, int quadra1, int lote1, int unidade1, int distrito2,
                          int setor2, int quadra2, int lote2, int unidade2) override;
    int qtdLancamentos(int id_lote) override;
    int qtdLancamentosPorStatus(int id_lote, const std::string& status) override;
    // The id of the location factor with that description, as text; "0" when there is none.
    std::string getIdFatorLocalizacao(const std::string& fator) override;

    // The SQL condition that keeps only the version in force of each property (alias I), and the location of
    // the row as a scalar subquery; the batch operations share them.
    static const char* const SqlVersaoAtual;
    static const char* const SqlLocalizacaoImovel;
    static const char* const SqlLocalizacaoFaixa1;
    static const char* const SqlLocalizacaoFaixa2;

private:
    std::shared_ptr<Zuv::Model::TImovel> FindImovel(int AIdImovel);
    // The owner's change of an ITBI's issue or cancellation, the history opening with AHistorico.
    void TrocarProprietario(int AIdItbi, int AIdImovel, int AProprietarioId, const std::string& AHistorico);
    int ContarImoveis(const std::string& _sql, const Zuv::Model::TParametrosSql& _params, bool ACancelados);
    std::string ExtremoLocalizacao(const char* AFuncao);

    struct TFatorItemLinha {
        int IdItem;
        int CodItem;
        std::string Fator;
    };
    std::unique_ptr<std::vector<TFatorItemLinha>> FListaFatorItem;
};

} // namespace Zuv::Iptu

ZUV_DI_CLASS(Zuv::Iptu::TImovelService, "DataService.Imovel.TImovelService")
