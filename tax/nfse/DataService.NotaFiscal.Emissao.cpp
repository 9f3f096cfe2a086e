// The invoice service's payment slips, the issue with its transmission gate and printed document, the
// cancellation with its national event, and its undo.
#include "DataService.NotaFiscal.h"

#include <mutex>
#include "DataService.DocumentPrinter.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Text.h"
#include "tax/dam/UFuncoes.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Host.h"
#include "Zuv.Dam.Receitas.h"

namespace Zuv::Nfse {

using Platform::Orm::Nullable;
using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Model::IDamService;
using Zuv::Model::TDam;
using Zuv::Model::TNotaFiscal;

namespace {

// Slips are found by the pair of invoice id and this type. SalvarDAM stores the pair and the calls
// to the slip service pass it, so both sides must use the same value.
constexpr int IdTipoDamNota = 1;

// The number in this text must stay equal to the limit tested in PedirMotivoNota.
const char* const SMotivoCurto = "O motivo deve conter, no mínimo, 15 caracteres!";

// Asked in EmitirNotaFiscal only when the integration is switched off; a failed transmission with
// the integration on does not lead to this question.
const char* const SPerguntaSemAdn =
    "Integração com o ADN desabilitada.\r\n\r\nDe acordo com a Lei Complementar nº 214/2025 (art. 62 e §7º), "
    "a "
    "partir de 01/01/2026 todos os municípios devem estar integrados ao padrão nacional da Nota Fiscal de "
    "Serviço "
    "Eletrônica (NFS-e) e compartilhar eletronicamente com o Ambiente de Dados Nacional (ADN).\r\n\r\nO não "
    "cumprimento dessa obrigação legal pode acarretar sanções, incluindo a suspensão de transferências "
    "voluntárias "
    "da União e risco de comprometimento da participação na arrecadação do IBS, além de possíveis "
    "consequências "
    "fiscais para o município.\r\n\r\nCertifique-se de habilitar a Integração com o ADN nos parâmetros da "
    "empresa "
    "antes de prosseguir.\r\n\r\nTem certeza que deseja prosseguir sem o compartilhamento com o ADN?";

// Guards GDialogo, which is shared by the whole process: one place sets it and DialogoEmissao
// copies it.
std::mutex GDialogoLock;
TNotaFiscalService::TDialogoImpressao GDialogo;

std::shared_ptr<IDamService> ServicoDam() {
    return Platform::Di::GlobalContainer().Resolve<IDamService>();
}

// The reason typed in the input box, as typed; nothing when it has fewer than 15 characters once trimmed.
std::optional<std::string> PedirMotivoNota(const std::string& ATitulo, const std::string& APergunta) {
    std::string motivo = TDialogUtils::InputBox(ATitulo, APergunta, "");
    // Counts characters, not UTF-8 bytes, so "ção" counts as 3 although it takes 5 bytes. Trimming
    // comes first, so 14 letters padded with spaces are still too short.
    if (Platform::Rtl::Utf8Length(Platform::Rtl::Trim(motivo)) < 15) {
        TDialogUtils::ShowMessage(SMotivoCurto, TMsgDlgType::mtError);
        return std::nullopt;
    }
    return motivo;
}

// Reads a field the slip cannot do without. A missing value throws with the field's name, and
// inside SalvarDAM that error rolls back the slips already written.
template <class T> const T& Exigir(const Nullable<T>& AValor, const char* ACampo) {
    if (!AValor.HasValue())
        throw Vantrel::Core::EBusinessException(std::string("A nota fiscal não possui valor em ") + ACampo +
                                                " para gerar o DAM.");
    return AValor.Value();
}

// One revenue group of the invoice as it goes onto a slip line.
struct RGrupoReceita {
    // The values are held by reference, not copied, so a group must not outlive the invoice it was
    // built from.
    const char* Nome;
    const Nullable<int>& Id;
    const Nullable<std::string>& TipoValor;
    const Nullable<TDecimal>& BaseCalculo;
    const Nullable<TDecimal>& Referencia;
    const Nullable<TDecimal>& Valor;
};

// Writes one line and adds its value to the slip's total, so the total must start at zero and
// grows only through this function. Having an id makes a group count as present; after that its
// other four fields are required too.
void LancarReceita(TDam& ADam, int ALinha, const RGrupoReceita& AGrupo) {
    const TDecimal valor = Exigir(AGrupo.Valor, AGrupo.Nome);
    Zuv::Dam::SetLinhaReceita(ADam, ALinha,
                              {Exigir(AGrupo.Id, AGrupo.Nome), Exigir(AGrupo.TipoValor, AGrupo.Nome),
                               Exigir(AGrupo.BaseCalculo, AGrupo.Nome),
                               Exigir(AGrupo.Referencia, AGrupo.Nome), valor});
    ADam.SetValorTotal(ADam.ValorTotal().ValueOrDefault() + valor);
}

} // namespace

// Replaces the dialog registered before. Passing an empty one unregisters it, and DialogoEmissao
// then throws.
void TNotaFiscalService::SetDialogoImpressao(TDialogoImpressao ADialogo) {
    std::lock_guard lock(GDialogoLock);
    GDialogo = std::move(ADialogo);
}

// Builds the invoice's payment slips in a session of their own on the service's connection,
// loading the invoice again there instead of through Nota. An unknown invoice returns silently,
// which is why EmitirNotaFiscal checks it first.
void TNotaFiscalService::SalvarDAM(int _id_nota_fiscal) {
    auto dao = std::make_shared<Vantrel::Persistence::TGenericDAO<TDam>>(true, Connection());
    const auto nota = dao->Manager().Find<TNotaFiscal>(TValue(_id_nota_fiscal));
    if (!nota)
        return;
    const auto tipo = dao->Manager().Find<Zuv::Model::TDamTipo>(TValue(IdTipoDamNota));
    std::shared_ptr<Zuv::Model::TConvenio> convenio;
    // The agreement is looked up from the ISS revenue alone. Without that revenue, or when the
    // lookup gives no positive id, the slips carry none.
    if (nota->IssId().HasValue()) {
        const int id = Zuv::Dam::TFuncoesConvenio::id_convenio(nota->IssId().Value(), *dao);
        if (id > 0)
            convenio = dao->Manager().Find<Zuv::Model::TConvenio>(TValue(id));
    }
    const RGrupoReceita iss{
        "ISS",           nota->IssId(), nota->IssTipoValor(), nota->IssBaseCalculo(), nota->IssReferencia(),
        nota->IssValor()};
    const RGrupoReceita taxa{"TAXA",
                             nota->TaxaId(),
                             nota->TaxaTipoValor(),
                             nota->TaxaBaseCalculo(),
                             nota->TaxaReferencia(),
                             nota->TaxaValor()};
    const RGrupoReceita rec1{"REC1",
                             nota->Rec1Id(),
                             nota->Rec1TipoValor(),
                             nota->Rec1BaseCalculo(),
                             nota->Rec1Referencia(),
                             nota->Rec1Valor()};
    const RGrupoReceita ir{
        "IR",           nota->IrId(), nota->IrTipoValor(), nota->IrBaseCalculo(), nota->IrReferencia(),
        nota->IrValor()};
    // Receipt type "S" puts IR on a slip of its own. With ISS 50 and IR 20 it gives slips of 50
    // and 20; any other type gives a single slip of 70.
    const int qtdDams = nota->TipoRecibo() == "S" ? 2 : 1;
    auto dams = ServicoDam();

    // One transaction spans the whole loop, so an error on the second slip also undoes the first.
    Vantrel::Persistence::TTransactionGuard transacao(*dao);
    try {
        for (int i = 1; i <= qtdDams; ++i) {
            auto dam = std::make_shared<TDam>();
            dam->SetDataLancamento(nota->DataLancamento());
            dam->SetDataVencimento(nota->DataVencimento());
            dam->SetDataVencimentoOriginal(nota->DataVencimento());
            dam->SetTipoDam(tipo);
            dam->SetIdDocumento(nota->IdNotaFiscal());
            dam->SetContribuinte(nota->Prestador());
            dam->SetParcelaNum(0);
            dam->SetParcelaQtd(1);
            dam->SetBaseCalculoValor(Exigir(nota->ValorBaseCalculo(), "VALOR_BASE_CALCULO"));
            dam->SetBaseCalculoAliquota(Exigir(nota->AliquotaBaseCalculo(), "ALIQUOTA_BASE_CALCULO"));
            dam->SetValorTotal(TDecimal());
            int linha = 0;
            if (i == 1)
                for (const RGrupoReceita* grupo : {&iss, &taxa, &rec1})
                    if (grupo->Id.HasValue())
                        LancarReceita(*dam, ++linha, *grupo);
            if (i == qtdDams && ir.Id.HasValue())
                LancarReceita(*dam, ++linha, ir);
            // Must come after the lines, because only then is the total complete.
            dam->SetValorParcela(dam->ValorTotal());
            dam->SetQtdImpressao(0);
            // A slip without a taxpayer gets no agreement. The Pix flag below is read from what is
            // set here, so it falls back to "N" in that case.
            dam->SetConvenio(dam->Contribuinte() ? convenio : nullptr);
            dam->SetStatus(std::string("L"));
            dam->SetPix(dam->Convenio() ? dam->Convenio()->Pix() : std::string("N"));
            // A slip without revenue is never saved: type "S" without IR leaves only the first
            // slip.
            if (!dams->PossuiReceita(dam))
                continue;
            // The slip is saved before its bar code and typed line are computed from it. Both are
            // set after Save, so the Flush below is what writes them.
            dao->Save(dam);
            dam->SetCodigoBarras(Zuv::Dam::TFuncoesCodigoBarra::CodigoBarra(*dam, *dao));
            dam->SetLinhaDigitavel(Zuv::Dam::TFuncoesCodigoBarra::LinhaDigitavel(*dam, "  ", *dao));
            dao->Flush();
        }
        transacao.Commit();
    } catch (...) {
        transacao.Rollback();
        throw;
    }
}

// Gathers the starting options, lets the registered dialog change them and passes the answer to
// EmitirNotaFiscal. The permission is checked there again, because that method can also be called
// directly.
void TNotaFiscalService::DialogoEmissao(int AId, bool AMostrarDocumento) {
    Zuv::Dam::VerificarPermissao("LAN_NF_EMI");
    ROpcoesEmissaoNota opcoes;
    opcoes.NotaId = AId;
    opcoes.MostrarDocumento = AMostrarDocumento;
    opcoes.TipoRecibo = getTipoReciboNotaFiscal(AId);
    opcoes.ImprimirTipoRecibo = opcoes.TipoRecibo;
    if (AMostrarDocumento) {
        const auto parametro = Parametros();
        opcoes.ImprimirNota = true;
        // Defaults to printing: missing parameters or an empty setting count as yes, and only a
        // stored value other than "S" turns it off.
        opcoes.ImprimirOp =
            !parametro || !parametro->ImprimirOp().HasValue() || parametro->ImprimirOp().Value() == "S";
    }
    TDialogoImpressao dialogo;
    {
        // The dialog is copied under the lock and called after its release, so an open dialog does
        // not block SetDialogoImpressao.
        std::lock_guard lock(GDialogoLock);
        dialogo = GDialogo;
    }
    if (!dialogo)
        throw Vantrel::Core::EBusinessException("O diálogo de impressão da nota fiscal não está disponível.");
    const auto escolha = dialogo(opcoes);
    // No answer means the user gave up; nothing has been written so far.
    if (!escolha)
        return;
    EmitirNotaFiscal(AId, escolha->ImprimirNota, escolha->ImprimirOp, escolha->ImprimirDam,
                     escolha->DamFolhaSeparada, escolha->ImprimirTipoRecibo);
}

// Works in two stages. Slips, QR code and transmission come first, outside the final transaction;
// counters, status and document follow inside it. SalvarDAM commits on its own, so slips stay even
// when the issue stops later, and the next attempt finds them through ExisteDAM.
void TNotaFiscalService::EmitirNotaFiscal(int _id_nota, bool _imprimir_nota, bool _imprimir_op,
                                          bool _imprimir_dam, bool _vias_dam_separadas,
                                          const std::string& _imprimir_tipo_recibo) {
    Zuv::Dam::VerificarPermissao("LAN_NF_EMI");
    // Called only for its error on an unknown id, before any slip is created.
    Nota(_id_nota);
    auto dams = ServicoDam();
    if (!dams->ExisteDAM(_id_nota, IdTipoDamNota))
        SalvarDAM(_id_nota);
    dams->PixGerarQRCode(_id_nota, IdTipoDamNota);

    if (!AdnTransmitirNota(_id_nota, false)) {
        const auto parametro = Parametros();
        // A refusal has two cases. With the integration on (environment 1 or more) the issue stops
        // at once. With it off, or with no parameters, the user may go on after a warning whose
        // default button is No.
        const bool desligada = !parametro || parametro->NfseAdnApiAmbiente() < 1;
        if (!desligada ||
            !TDialogUtils::Confirmation("ATENÇÃO!", SPerguntaSemAdn, Vantrel::Core::TDialogButton::bNo))
            return;
    }

    auto impressora = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IDocumentPrinter>();
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    try {
        auto nota = Nota(_id_nota);
        // Must be read before AlterarStatus below, after which the status is "E" on a first issue
        // as well.
        const bool jaEmitida = nota->Status() == "E";
        IncrementarQtdEmissoes(_id_nota);
        // The slips' counter advances in the same transaction as the invoice's, so a failed print
        // leaves neither raised.
        dams->IncrementarQtdEmissoes(_id_nota, IdTipoDamNota);
        // A first issue prints the receipt type stored on the invoice; only a reissue follows the
        // type chosen by the caller.
        const std::string tipoRecibo = jaEmitida ? _imprimir_tipo_recibo : nota->TipoRecibo();
        AlterarStatus("E", _id_nota);
        // The document reads the counters and the status of this transaction; an error of its preparation
        // leaves nothing issued.
        impressora->ImprimirNotaFiscal(_id_nota, _imprimir_nota, _imprimir_op, _imprimir_dam,
                                       _vias_dam_separadas, tipoRecibo,
                                       Zuv::Model::TDocumentOutput::Preview());
        transacao.Commit();
    } catch (...) {
        transacao.Rollback();
        throw;
    }
}

// Returns false when the user's reason is too short, the slip is paid or the national environment
// does not accept the cancellation; other failures throw. Only true means that the cancellation
// was committed.
bool TNotaFiscalService::CancelarNota(int _id_nota_fiscal) {
    Zuv::Dam::VerificarPermissao("LAN_NF_CAN");
    auto nota = Nota(_id_nota_fiscal);
    const auto motivo = PedirMotivoNota("Cancelamento de Nota Fiscal", "Informe o motivo do cancelamento: ");
    if (!motivo)
        return false;
    auto dams = ServicoDam();
    // Payment is asked about only when a slip exists. A paid slip blocks the cancellation before
    // anything changes.
    if (dams->ExisteDAM(_id_nota_fiscal, IdTipoDamNota) && dams->DAMPago(_id_nota_fiscal, IdTipoDamNota)) {
        TDialogUtils::ShowMessage("Não é possível cancelar esta nota, pois o DAM referente já foi pago!",
                                  TMsgDlgType::mtError);
        return false;
    }
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    try {
        dams->CancelarDAM(_id_nota_fiscal, IdTipoDamNota, *motivo);
        nota->SetStatus("C");
        nota->SetCancelamentoMotivo(*motivo);
        nota->SetCancelamentoData(DataServidor());
        Flush();
        // The national event goes last, after Flush has written the local changes, so a local
        // database error stops the work before anything is sent. It comes before Commit, so a
        // refusal can still undo slips and invoice. Invoices not marked "shared" skip it.
        if (nota->NfseApiAdnStatus().ValueOrDefault() == "shared" && !AdnCancelarNota(nota, *motivo)) {
            transacao.Rollback();
            // The rollback restores the database but not the object in memory, which would still
            // say "C" and could be written by a later Flush; Refresh reads it again.
            Refresh(nota);
            return false;
        }
        transacao.Commit();
        return true;
    } catch (...) {
        transacao.Rollback();
        Refresh(nota);
        throw;
    }
}

// Mirrors CancelarNota under the same permission. False means a refusal or a reason that is too
// short, with nothing changed.
bool TNotaFiscalService::DesfazerCancelamentoNota(int _id_nota_fiscal) {
    Zuv::Dam::VerificarPermissao("LAN_NF_CAN");
    auto nota = Nota(_id_nota_fiscal);
    // A cancellation the national environment registered cannot be taken back here.
    if (nota->Status() == "C" && nota->NfseApiAdnStatus().ValueOrDefault() == "shared") {
        TDialogUtils::ShowMessage(
            "Não é possível desfazer o cancelamento desta nota, pois o cancelamento foi "
            "registrado no ADN!",
            TMsgDlgType::mtError);
        return false;
    }
    const auto motivo = PedirMotivoNota("Desfazer Cancelamento de Nota Fiscal",
                                        "Informe o motivo para desfazer o cancelamento: ");
    if (!motivo)
        return false;
    auto dams = ServicoDam();
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    try {
        // With slips, they are reopened and the emission counter picks the status: 2 gives "E", 0
        // gives "L". Without slips the invoice goes back to "L" whatever the counter says, and
        // must be issued again, which creates them.
        if (dams->QtdDAM(_id_nota_fiscal, IdTipoDamNota) != 0) {
            dams->DesfazerCancelamentoDAM(_id_nota_fiscal, IdTipoDamNota, *motivo);
            nota->SetStatus(nota->QtdEmitida() > 0 ? "E" : "L");
        } else {
            nota->SetStatus("L");
        }
        // The reason and date of the undo take the place of those of the cancellation in the same
        // fields, so a filled cancellation date does not by itself mean a cancelled invoice; the
        // status decides.
        nota->SetCancelamentoMotivo(*motivo);
        nota->SetCancelamentoData(DataServidor());
        Flush();
        transacao.Commit();
        return true;
    } catch (...) {
        transacao.Rollback();
        // As in CancelarNota, the object in memory must be read again after the rollback, or it
        // would keep the reopened status.
        Refresh(nota);
        throw;
    }
}

} // namespace Zuv::Nfse
