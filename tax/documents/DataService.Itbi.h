// The ITBI declaration's data service: its payment slip (type 4, with the property's code), issue with the
// owner transfer to the buyer, cancellation with the seller restored, status, print counter and the list's
// counters.
#pragma once
#include "DataService.Documento.h"
#include "Platform.Di.Types.h"

namespace Zuv::Documents {

class TItbiService : public TDocumentoService<Zuv::Model::TItbi, Zuv::Model::IItbiService> {
public:
    TItbiService();
    explicit TItbiService(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO);

    // Every issue, a repeated one too, makes the buyer the owner in a new version of the property, built on
    // the property's newest version so that a change saved meanwhile stays.
    void EmitirITBI(int _id_itbi, bool _imprimir_itbi, bool _imprimir_dam, bool _vias_dam_separadas) override;
    void SalvarDAM(int _id_itbi) override;
    // The restored owner's version is built on the newest version of the property of _id_imovel, changing
    // only owner and correspondence address. EBusinessException "Imóvel não encontrado" or "Contribuinte não
    // encontrado" rolls the whole cancellation back.
    bool CancelarITBI(int _id_itbi, int _id_imovel, int _id_proprietario) override;
    void IncrementarQtdEmissoes(int id_itbi) override;
    void AlterarStatus(const std::string& status, int id_itbi) override;
    int getQtdITBIsEmitidos(const std::string& _sql) override;
    int getQtdITBIsLancados(const std::string& _sql) override;
    int getQtdITBIsCancelados(const std::string& _sql) override;

protected:
    void PreencherDam(Zuv::Model::TItbi& ADocumento, Zuv::Model::TDam& ADam) override;
    void AoEmitir(Zuv::Model::TItbi& ADocumento) override;
    void Imprimir(Zuv::Model::IDocumentPrinter& AImpressora, int AId, bool AImprimirDocumento,
                  bool AImprimirDam, bool AViasDamSeparadas) override;

private:
    // The key of the newest version (highest SEQUENCIAL) of the property whose version is AIdImovel.
    int VersaoMaisRecente(int AIdImovel);
    void RestaurarProprietario(int AIdItbi, int AIdImovel, int AIdProprietario);
};

} // namespace Zuv::Documents

ZUV_DI_CLASS(Zuv::Documents::TItbiService, "DataService.Itbi.TItbiService")
