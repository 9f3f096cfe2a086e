// The base of the issued documents' data services: slip, issue, cancellation, status and counters.
#include "DataService.Documento.h"

#include "DataService.DocumentPrinter.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Text.h"
#include "tax/dam/UFuncoes.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Persistence.Utils.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Host.h"
#include "Zuv.Documents.Impressao.h"

namespace Zuv::Documents {

using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Vantrel::Persistence::TFireDacQuery;
using Vantrel::Persistence::TPersistenceUtils;
using Zuv::Model::IDamService;
using Zuv::Model::TDam;

namespace {

// Carries an issued document through its life: a slip is written once, the issue raises the
// counters and prints, and a cancellation closes document and slips together. The steps read what
// differs from FDescricao and call the derived class's hooks for the rest. Slip writing, issue and
// cancellation each open a transaction, and the small writers go through Gravar, which nests
// inside it. After a rollback the objects in memory are evicted or refreshed, because they would
// otherwise keep values the database no longer has.
const char* const SMotivoCurtoDocumento = "O motivo deve conter, no mínimo, 15 caracteres!";

// The document's revenue line n onto the slip's line n, when the document uses it; the revenue kind of the
// line stays behind (the slip has no such column).
#define ZUV_COPIAR_LINHA_DOCUMENTO(n)                                                                        \
    if (ADocumento.Rec##n##Id().HasValue()) {                                                                \
        ADam.SetRec##n##Id(ADocumento.Rec##n##Id());                                                         \
        ADam.SetRec##n##TipoValor(ADocumento.Rec##n##TipoValor());                                           \
        ADam.SetRec##n##BaseCalculo(ADocumento.Rec##n##BaseCalculo());                                       \
        ADam.SetRec##n##Referencia(ADocumento.Rec##n##Referencia());                                         \
        ADam.SetRec##n##Valor(ADocumento.Rec##n##Valor());                                                   \
    }

template <class T>
void CopiarLinhasDocumento(const T& ADocumento, TDam& ADam){
    ZUV_COPIAR_LINHA_DOCUMENTO(1) ZUV_COPIAR_LINHA_DOCUMENTO(2) ZUV_COPIAR_LINHA_DOCUMENTO(3)
        ZUV_COPIAR_LINHA_DOCUMENTO(4) ZUV_COPIAR_LINHA_DOCUMENTO(5)}

#undef ZUV_COPIAR_LINHA_DOCUMENTO

std::shared_ptr<IDamService> ServicoDamDocumentos() {
    return Platform::Di::GlobalContainer().Resolve<IDamService>();
}

} // namespace

// The description is copied, but its texts are plain pointers, so they must outlive the service;
// string literals do.
template <class T, class I>
TDocumentoService<T, I>::TDocumentoService(const RDescricaoDocumento& ADescricao,
                                           std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO)
    : Vantrel::Persistence::TGenericDataService<T>(std::move(ADAO)), FDescricao(ADescricao) {}

// Never returns null, so callers use the result without a test. Where a missing document must stay
// silent, the code calls Find instead.
template <class T, class I> std::shared_ptr<T> TDocumentoService<T, I>::Documento(int AId) {
    auto documento = this->Find(TValue(AId));
    if (!documento)
        throw Vantrel::Core::EBusinessException(std::string(FDescricao.Palavra) + " " + std::to_string(AId) +
                                                " não encontrado.");
    return documento;
}

template <class T, class I> TDateTime TDocumentoService<T, I>::DataServidor() {
    auto query = TFireDacQuery::New(this->Connection());
    return TPersistenceUtils::getData(*query);
}

template <class T, class I> TDateTime TDocumentoService<T, I>::DataHoraServidor() {
    auto query = TFireDacQuery::New(this->Connection());
    return TPersistenceUtils::getDataHora(*query);
}

template <class T, class I> void TDocumentoService<T, I>::DialogoEmissao(int AId, bool AMostrarDocumento) {
    Zuv::Dam::VerificarPermissao(std::string(FDescricao.Prefixo) + "_EMI");
    RPedidoImpressao pedido;
    pedido.Janela = FDescricao.Janela;
    pedido.IdDocumento = AId;
    // With UsaPreset false the result is true whatever the caller asks; with it true the argument
    // decides. The permit called with false therefore gives false, and the occupancy certificate
    // called with false still gives true.
    pedido.MostrarDocumento = !FDescricao.UsaPreset || AMostrarDocumento;
    const auto opcoes = PedirOpcoesImpressao(pedido);
    // No answer from the dialog ends here with nothing written. Emitir checks the permission again
    // because it is also reached directly, without this dialog.
    if (!opcoes)
        return;
    Emitir(AId, opcoes->ImprimirDocumento, opcoes->ImprimirDam, opcoes->DamFolhaSeparada);
}

template <class T, class I> void TDocumentoService<T, I>::SalvarDAMDocumento(int AId) {
    auto documento = this->Find(TValue(AId));
    if (!documento)
        return;
    auto dams = ServicoDamDocumentos();
    // Declared outside the try block so that the handler can still reach a slip that was already
    // saved.
    std::shared_ptr<TDam> dam;
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    try {
        auto bloqueio = TFireDacQuery::New(this->Connection());
        // The lock must come before the ExisteDAM test: it holds the document's row until the
        // transaction ends, so a second writer cannot pass the same test in between.
        bloqueio->SetSQL({std::string("select ") + FDescricao.Chave + " from " + FDescricao.Tabela +
                          " where " + FDescricao.Chave + " = :id with lock"});
        bloqueio->setParamValue("id", TValue(AId));
        bloqueio->Open();
        if (dams->ExisteDAM(AId, FDescricao.TipoDam)) {
            // Nothing was written on this path; the commit just ends the transaction and releases
            // the row lock.
            transacao.Commit();
            return;
        }
        // Tested before the slip object exists, so the handler finds dam null and has nothing to
        // evict.
        if (!documento->BaseCalculo().HasValue())
            throw Zuv::Dam::ENullConvertException("Valor nulo não pode ser convertido (BaseCalculo)");
        dam = std::make_shared<TDam>();
        dam->SetDataVencimento(documento->DataVencimento());
        dam->SetDataVencimentoOriginal(documento->DataVencimento());
        dam->SetIdDocumento(AId);
        dam->SetTipoDam(this->template Find<Zuv::Model::TDamTipo>(TValue(FDescricao.TipoDam)));
        PreencherDam(*documento, *dam);
        dam->SetParcelaNum(0);
        dam->SetParcelaQtd(1);
        dam->SetBaseCalculoValor(documento->BaseCalculo().Value());
        dam->SetBaseCalculoAliquota(TDecimal(100));
        // The slip is a single instalment, so the total and the instalment value are the same
        // amount.
        dam->SetValorTotal(documento->ValorTotalReceitas());
        dam->SetValorParcela(documento->ValorTotalReceitas());
        dam->SetQtdImpressao(0);
        CopiarLinhasDocumento(*documento, *dam);
        // Worked out from the slip itself, so this call stays after the type, values and revenue
        // lines are filled in.
        const int idConvenio = Zuv::Dam::TFuncoesConvenio::id_convenio(*dam, *this);
        // An id of zero or less means no agreement: the slip then gets a null one and Pix "N".
        auto convenio =
            idConvenio > 0 ? this->template Find<Zuv::Model::TConvenio>(TValue(idConvenio)) : nullptr;
        dam->SetConvenio(convenio);
        dam->SetStatus(std::string("L"));
        dam->SetPix(convenio ? convenio->Pix() : std::string("N"));
        this->Save(dam);
        // The typed line is cut from the stored barcode, so the barcode goes first.
        dam->SetCodigoBarras(Zuv::Dam::TFuncoesCodigoBarra::CodigoBarra(*dam, *this));
        dam->SetLinhaDigitavel(Zuv::Dam::TFuncoesCodigoBarra::LinhaDigitavel(*dam, "  ", *this));
        // The barcode and typed line are set after Save, so this flush is what carries them to the
        // row before the commit.
        this->Flush();
        transacao.Commit();
    } catch (...) {
        transacao.Rollback();
        // The slip was not written: the manager must not hold it as a stored row.
        if (dam && dam->IdDam() > 0)
            this->Evict(dam);
        throw;
    }
}

template <class T, class I>
void TDocumentoService<T, I>::Emitir(int AId, bool AImprimirDocumento, bool AImprimirDam,
                                     bool AViasDamSeparadas) {
    Zuv::Dam::VerificarPermissao(std::string(FDescricao.Prefixo) + "_EMI");
    // Called only for its exception: SalvarDAMDocumento returns silently on an unknown id, and the
    // issue would otherwise go on.
    Documento(AId);
    auto dams = ServicoDamDocumentos();
    // This first test merely spares the row lock when a slip exists; SalvarDAMDocumento repeats it
    // under the lock. The slip commits in its own transaction, before the issue's begins, so it
    // stays if the issue fails and the next attempt finds it.
    if (!dams->ExisteDAM(AId, FDescricao.TipoDam))
        SalvarDAMDocumento(AId);
    dams->PixGerarQRCode(AId, FDescricao.TipoDam);

    auto impressora = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IDocumentPrinter>();
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    try {
        auto documento = Documento(AId);
        // This call and Alterar each commit through Gravar, but nested in the guard above, so
        // their changes last only if the outer commit is reached.
        IncrementarQtd(AId);
        dams->IncrementarQtdEmissoes(AId, FDescricao.TipoDam);
        AoEmitir(*documento);
        Alterar("E", AId);
        // The printer reads this transaction's counters and status; its preview shows once the tab's event
        // loop runs, after the commit below.
        Imprimir(*impressora, AId, AImprimirDocumento, AImprimirDam, AViasDamSeparadas);
        transacao.Commit();
    } catch (...) {
        transacao.Rollback();
        // The object in memory still carries the raised counter and perhaps status "E", so it is
        // read again. Find is used rather than Documento so that a missing row does not replace
        // the original exception.
        if (auto documento = this->Find(TValue(AId)))
            this->Refresh(documento);
        throw;
    }
}

template <class T, class I>
bool TDocumentoService<T, I>::Cancelar(int AId, const std::function<void(T&)>& AAoCancelar) {
    Zuv::Dam::VerificarPermissao(std::string(FDescricao.Prefixo) + "_CAN");
    auto documento = Documento(AId);
    // The user is asked before the transaction starts, so no transaction stays open while the
    // dialog waits.
    const std::string motivo = TDialogUtils::InputBox(std::string("Cancelamento de ") + FDescricao.Palavra,
                                                      "Informe o motivo do cancelamento: ", "");
    // Counts characters, not bytes, so an accented letter counts once. "  erro de valor  " trims
    // to 13 characters and is refused.
    if (Platform::Rtl::Utf8Length(Platform::Rtl::Trim(motivo)) < 15) {
        TDialogUtils::ShowMessage(SMotivoCurtoDocumento, TMsgDlgType::mtInformation);
        return false;
    }
    auto dams = ServicoDamDocumentos();
    // DAMPago is asked only when a slip exists; a document without one goes on to the
    // cancellation.
    if (dams->ExisteDAM(AId, FDescricao.TipoDam) && dams->DAMPago(AId, FDescricao.TipoDam)) {
        TDialogUtils::ShowMessage(std::string("Não é possível cancelar este ") + FDescricao.Palavra +
                                      " pois o DAM referente já foi pago!",
                                  TMsgDlgType::mtInformation);
        return false;
    }
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    try {
        // Slips, hook and document share one transaction, so a failure in any of them leaves none
        // cancelled.
        dams->CancelarDAM(AId, FDescricao.TipoDam, motivo);
        if (AAoCancelar)
            AAoCancelar(*documento);
        documento->SetStatus(std::string("C"));
        documento->SetCancelamentoMotivo(motivo);
        documento->SetCancelamentoData(DataServidor());
        this->Flush();
        transacao.Commit();
        return true;
    } catch (...) {
        transacao.Rollback();
        // Takes back the status, reason and date that may already have been set on the object.
        this->Refresh(documento);
        throw;
    }
}

template <class T, class I> void TDocumentoService<T, I>::Gravar() {
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    this->Flush();
    transacao.Commit();
}

template <class T, class I> void TDocumentoService<T, I>::IncrementarQtd(int AId) {
    auto documento = Documento(AId);
    // A counter that is still null counts as 0, so the first issue stores 1.
    documento->SetQtdImpressao(documento->QtdImpressao().ValueOrDefault() + 1);
    Gravar();
}

template <class T, class I> void TDocumentoService<T, I>::Alterar(const std::string& AStatus, int AId) {
    // The status is stored as given, with no check of the letter or of the status it replaces.
    // This file itself uses "L" for a new slip, "E" for issued and "C" for cancelled.
    auto documento = Documento(AId);
    documento->SetStatus(AStatus);
    Gravar();
}

template <class T, class I>
int TDocumentoService<T, I>::Contar(const std::string& ASql, const char* AStatus) {
    // A statement of blanks alone counts as empty and gives 0 without a query.
    if (Platform::Rtl::Trim(ASql).empty())
        return 0;
    auto query = TFireDacQuery::New(this->Connection());
    // For example, "select * from tb_alvara" with "E" becomes "select count(*) as qtd from (select
    // * from tb_alvara) as tabela where status='E'". The inner statement must therefore be valid
    // as a subquery, without a closing semicolon.
    query->SetSQL({"select count(*) as qtd from (" + ASql + ") as tabela where status='" + AStatus + "'"});
    query->Open();
    auto& dados = query->getDataset();
    return dados.IsEmpty() ? 0 : dados.Fields()[0].AsInteger();
}

// The template's bodies live in this source file, so each document type must be instantiated here;
// a new one without its line fails at link time.
template class TDocumentoService<Zuv::Model::TAlvara, Zuv::Model::IAlvaraService>;
template class TDocumentoService<Zuv::Model::TItbi, Zuv::Model::IItbiService>;
template class TDocumentoService<Zuv::Model::THabite, Zuv::Model::IHabiteService>;

} // namespace Zuv::Documents
