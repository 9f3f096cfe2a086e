// The rules of the two IPTU slip dialogs.
#include "UFImprimirDAMsIPTU.Presenter.h"
#include "DataService.Interfaces.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui::Iptu {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;

namespace {
// The first ACaracteres characters of a UTF-8 text.
std::string Cortar(const std::string& ATexto, std::size_t ACaracteres) {
    // Counts only bytes that start a character: in UTF-8 the following bytes have the form
    // 10xxxxxx, which the mask turns into 0x80. It stops at the start of the first character too
    // many, so none is split. With "2ª via" and a limit of 2, the bytes of "2" and "ª" are passed
    // and the cut falls at byte 3, giving "2ª".
    std::size_t contados = 0, i = 0;
    for (; i < ATexto.size(); ++i) {
        if ((static_cast<unsigned char>(ATexto[i]) & 0xC0) != 0x80) {
            if (contados == ACaracteres)
                break;
            ++contados;
        }
    }
    return ATexto.substr(0, i);
}
void AvisarDam(const std::string& AMensagem) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtWarning);
}
} // namespace

// Rebuilds the list from the batches that are not cancelled, newest year first, with every item
// ticked; earlier ticks are lost. Message lines already filled in are kept, except a second line
// equal to the default.
void TImprimirDAMsIPTUPresenter::Mostrar() {
    Itens.clear();
    for (const auto& l :
         Linhas(*ConexaoPrincipal(),
                "SELECT ID_LOTE, DATA_EXERCICIO FROM TB_IPTU_LOTES WHERE STATUS <> 'C' ORDER BY "
                "DATA_EXERCICIO DESC, DATA_LANCAMENTO DESC, ID_LOTE DESC")) {
        const int id = l.Inteiro("ID_LOTE");
        Itens.push_back({"LOTE: " + std::to_string(id) +
                             " | EXERCÍCIO: " + TextoExercicio(l["DATA_EXERCICIO"].AsDateTime()),
                         TLote(id), true});
        // Each line comes from the first batch in the list that offers one. The default second
        // line counts as not found: if batch 9 gives the default and batch 8 its own text, the
        // text of 8 stays and batch 7 is not asked.
        auto lotes = Servico<Zuv::Model::IIptuLoteService>();
        if (Aparar(Linha1).empty())
            SetLinha1(lotes->Linha1(id));
        if (Aparar(Linha2).empty() || Linha2 == SLinha2Padrao)
            SetLinha2(lotes->Linha2(id));
    }
}

void TImprimirDAMsIPTUPresenter::SetLinha1(const std::string& ATexto) {
    // The cut comes after the upper case, so the 40 characters are counted on the text that is
    // kept.
    Linha1 = Cortar(Platform::Rtl::UpperCase(ATexto), 40);
}

void TImprimirDAMsIPTUPresenter::SetLinha2(const std::string& ATexto) {
    Linha2 = Cortar(ATexto, 100);
}

// All checks come before the first write, so a warning leaves the batches untouched.
bool TImprimirDAMsIPTUPresenter::Imprimir() {
    if (Modelo == 2 && !SomenteCotaUnica) {
        AvisarDam("Modelo de impressão habilitado somente para Cotas Únicas!");
        return false;
    }
    std::vector<int> lotes;
    for (const auto& item : Itens)
        if (item.Marcado)
            lotes.push_back(item.Lote.IdLote);
    if (lotes.empty()) {
        AvisarDam("Selecione pelo menos 1 lote para impressão dos DAMs de IPTU!");
        return false;
    }
    auto db = ConexaoPrincipal();
    {
        // Every ticked batch gets the same two lines, replacing its own. The single commit after
        // the loop means a failure midway commits none of them, and printing starts only once the
        // texts are stored.
        auto tr = db->BeginTransaction();
        for (int id : lotes)
            Zuv::Iptu::Sql::Executar(
                *db, "UPDATE TB_IPTU_LOTES SET DAM_LINHA1 = :L1, DAM_LINHA2 = :L2 WHERE ID_LOTE = :ID",
                {{"L1", TValue(Linha1)}, {"L2", TValue(Linha2)}, {"ID", TValue(id)}});
        tr->Commit();
    }
    if (ImprimirDAMsIPTU)
        ImprimirDAMsIPTU(lotes, SomenteCotaUnica, QuebrarPagina, Modelo);
    return true;
}

// True lets the focus leave the editor. A blank passes here because Confirmar demands both dates
// later.
bool TEscolherPeriodoIPTUPresenter::SairDaData(const std::string& AControle, const std::string& ATexto) {
    if (Aparar(ATexto).empty() || LerData(ATexto))
        return true;
    TDialogUtils::ShowMessage("Data Inválida!", TMsgDlgType::mtError);
    if (Focar)
        Focar(AControle);
    return false;
}

// Blank is accepted so that the field can be cleared while typing; Confirmar therefore tests for
// blank itself.
bool TEscolherPeriodoIPTUPresenter::SituacaoValida(const std::string& ATexto) {
    const std::string t = Platform::Rtl::AsciiUpperCase(Aparar(ATexto));
    return t.empty() || t == "L" || t == "P" || t == "C";
}

// Works on local values and stores the results only after the last check, so a refused
// confirmation leaves the earlier results as they were.
bool TEscolherPeriodoIPTUPresenter::Confirmar() {
    auto d1 = LerData(Data1Texto), d2 = LerData(Data2Texto);
    if (!d1 || !d2) {
        AvisarDam("Preencha os campos!");
        if (Focar)
            Focar("ed_data1");
        return false;
    }
    // Only the first letter counts, in either case: "pago" becomes "PAGO", then "P", and passes.
    const std::string situacao = Platform::Rtl::AsciiUpperCase(Aparar(Situacao)).substr(0, 1);
    if (situacao.empty() || !SituacaoValida(situacao)) {
        AvisarDam("Preencha o campo situação!");
        if (Focar)
            Focar("cb_situacao");
        return false;
    }
    // Dates typed in reverse are swapped, not refused, so data1 is never after data2. The typed
    // texts stay as they are.
    if (*d2 < *d1)
        std::swap(d1, d2);
    // With Tipo at -1 neither this check nor the next applies, and the period and situation are
    // enough.
    if (Tipo == 0 && Aparar(Imovel).empty()) {
        AvisarDam("Escolha um Imóvel!");
        return false;
    }
    if (Tipo == 1 && Aparar(Contribuinte).empty()) {
        AvisarDam("Escolha um Contribuinte!");
        return false;
    }
    // Both the property and the taxpayer are stored whatever Tipo is, so the reader of the results
    // must look at Tipo to know which one was required.
    data1 = *d1;
    data2 = *d2;
    imovel = Aparar(Imovel);
    contribuinte = Aparar(Contribuinte);
    status_dam = situacao;
    return true;
}

} // namespace Zuv::Ui::Iptu
