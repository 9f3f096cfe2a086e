// The ITBI declaration's data service: its slip (type 4), issue with the owner transfer, cancellation.
#include "DataService.Itbi.h"

#include "DataService.DocumentPrinter.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Documents {

using Platform::Rtl::TValue;
using Vantrel::Core::EBusinessException;
using Zuv::Model::TContribuinte;
using Zuv::Model::TItbi;

namespace {

// The constructor hands this descriptor to the shared document base, to which most methods here
// delegate. The 4 is the slip type, and "TFImprimirITBI" is the dialog's class name that a print
// request carries.
const RDescricaoDocumento SDescricaoItbi{4, "LAN_ITBI", "ITBI", "TB_ITBI", "ID_ITBI", "TFImprimirITBI", true};

const char* const SImovelNaoEncontrado = "Imóvel não encontrado";
const char* const SContribuinteNaoEncontrado = "Contribuinte não encontrado";

} // namespace

TItbiService::TItbiService() : TItbiService(nullptr) {}

TItbiService::TItbiService(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO)
    : TDocumentoService(SDescricaoItbi, std::move(ADAO)) {}

void TItbiService::EmitirITBI(int _id_itbi, bool _imprimir_itbi, bool _imprimir_dam,
                              bool _vias_dam_separadas) {
    Emitir(_id_itbi, _imprimir_itbi, _imprimir_dam, _vias_dam_separadas);
}

void TItbiService::SalvarDAM(int _id_itbi) {
    SalvarDAMDocumento(_id_itbi);
}

bool TItbiService::CancelarITBI(int _id_itbi, int _id_imovel, int _id_proprietario) {
    // Both looked up before anything is asked or changed: the slips' Pix codes are withdrawn outside the
    // database and could not be restored by a rollback.
    VersaoMaisRecente(_id_imovel);
    // Only the existence of the taxpayer counts here; the object found is dropped and the id is
    // passed on.
    if (!Find<TContribuinte>(TValue(_id_proprietario)))
        throw EBusinessException(SContribuinteNaoEncontrado);
    // The seller is put back from inside the base's cancellation. The newest version is looked up
    // again there, not taken from the check above, so a version saved in between is still the one
    // built on.
    return Cancelar(_id_itbi, [this, _id_itbi, _id_imovel, _id_proprietario](TItbi&) {
        RestaurarProprietario(_id_itbi, _id_imovel, _id_proprietario);
    });
}

void TItbiService::IncrementarQtdEmissoes(int id_itbi) {
    IncrementarQtd(id_itbi);
}

void TItbiService::AlterarStatus(const std::string& status, int id_itbi) {
    Alterar(status, id_itbi);
}

// The three counters differ only in the status letter: "E" issued, "L" open, "C" cancelled.
int TItbiService::getQtdITBIsEmitidos(const std::string& _sql) {
    return Contar(_sql, "E");
}
int TItbiService::getQtdITBIsLancados(const std::string& _sql) {
    return Contar(_sql, "L");
}
int TItbiService::getQtdITBIsCancelados(const std::string& _sql) {
    return Contar(_sql, "C");
}

// The slip is charged to the buyer, not the seller, and is dated by the transaction. A declaration
// without a property throws before its code is read.
void TItbiService::PreencherDam(TItbi& ADocumento, Zuv::Model::TDam& ADam) {
    ADam.SetDataLancamento(ADocumento.DataTransacao());
    ADam.SetContribuinte(Find<TContribuinte>(TValue(ADocumento.IdAdquirente())));
    auto imovel = ADocumento.Imovel();
    if (!imovel)
        throw EBusinessException(SImovelNaoEncontrado);
    ADam.SetCodigoImovel(imovel->Codigo());
}

// Versions of a property share CODIGO. If ids 10, 15 and 22 carry one code with SEQUENCIAL 1, 2
// and 3, each of them leads to 22.
int TItbiService::VersaoMaisRecente(int AIdImovel) {
    auto query = Vantrel::Persistence::TFireDacQuery::New(Connection());
    query->SetSQL(
        {"select first 1 i.id from tb_imovel i where i.codigo = (select v.codigo from tb_imovel v where "
         "v.id = :id) order by i.sequencial desc"});
    query->setParamValue("id", TValue(AIdImovel));
    query->Open();
    auto& dados = query->getDataset();
    // An unknown id makes the subquery null, which equals no code, so the result is empty.
    if (dados.IsEmpty())
        throw EBusinessException(SImovelNaoEncontrado);
    return dados.Fields()[0].AsInteger();
}

void TItbiService::AoEmitir(TItbi& ADocumento) {
    // A missing property becomes id 0, which ends in the same not-found exception as an unknown id
    // unless a row has that key.
    const int idImovel = ADocumento.Imovel() ? ADocumento.Imovel()->Id() : 0;
    auto imoveis = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IImovelService>();
    imoveis->AlterarProprietario(ADocumento.IdItbi(), VersaoMaisRecente(idImovel), ADocumento.IdAdquirente());
}

void TItbiService::RestaurarProprietario(int AIdItbi, int AIdImovel, int AIdProprietario) {
    auto imoveis = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IImovelService>();
    imoveis->RestaurarProprietario(AIdItbi, VersaoMaisRecente(AIdImovel), AIdProprietario);
}

void TItbiService::Imprimir(Zuv::Model::IDocumentPrinter& AImpressora, int AId, bool AImprimirDocumento,
                            bool AImprimirDam, bool AViasDamSeparadas) {
    AImpressora.ImprimirITBI(AId, AImprimirDocumento, AImprimirDam, AViasDamSeparadas,
                             Zuv::Model::TDocumentOutput::Preview());
}

} // namespace Zuv::Documents
