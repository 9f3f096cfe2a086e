// The rules of the new IPTU batch dialog.
#include "UFIPTUNovoLote.Presenter.h"
#include <regex>
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui::Iptu {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;

namespace {
// The parts of a location text "d.s.q.l.u" as numbers written back (leading zeros dropped); nothing when it
// does not split into five numbers (a register without properties).
std::optional<std::array<std::string, 5>> PartesLocalizacao(const std::string& ATexto) {
    // Splits on dots, then checks each piece. A single bad piece rejects the whole text, so the
    // caller never gets a half-filled location.
    std::array<std::string, 5> partes;
    std::size_t inicio = 0;
    for (int i = 0; i < 5; ++i) {
        // The first four parts end at a dot; the fifth takes all that is left. A text with a sixth
        // part therefore keeps a dot in its last piece and fails the digit check below.
        const auto fim = i < 4 ? ATexto.find('.', inicio) : ATexto.size();
        if (fim == std::string::npos)
            return std::nullopt;
        const std::string parte = Aparar(ATexto.substr(inicio, fim - inicio));
        // Nine digits at most keep std::stoi within an int: 999999999 still fits, while ten digits
        // could overflow and throw.
        if (parte.empty() || parte.find_first_not_of("0123456789") != std::string::npos || parte.size() > 9)
            return std::nullopt;
        // The trip through int drops the zeros: "007" becomes "7" and "000" becomes "0".
        partes[static_cast<std::size_t>(i)] = std::to_string(std::stoi(parte));
        inicio = fim + 1;
    }
    return partes;
}
} // namespace

bool TIPTUNovoLotePresenter::ParteValida(const std::string& ATexto) {
    // The whole text must match, and zero digits match too, so an edit may be emptied while
    // typing. Contar is where an empty part counts as incomplete.
    static const std::regex mascara("\\d{0,4}");
    return std::regex_match(ATexto, mascara);
}

void TIPTUNovoLotePresenter::Mostrar() {
    // Cleared at each showing, so that PodeFechar asks its question again for the new batch.
    FCriouLote = false;
    FQtdImoveis.clear();
    FExercicios.clear();
    for (const auto& v : Zuv::Iptu::Sql::Coluna(*ConexaoPrincipal(),
                                                "SELECT DATA_EXERCICIO FROM TB_PARAMETROS_IMOVEL_IPTU WHERE "
                                                "EXERCICIO_ENCERRADO = 'N' ORDER BY DATA_EXERCICIO DESC"))
        FExercicios.push_back(TextoExercicio(v.AsDateTime()));
    auto imoveis = Servico<Zuv::Model::IImovelService>();
    const auto menor = PartesLocalizacao(imoveis->getMenorLocalizacaoCartografica());
    const auto maior = PartesLocalizacao(imoveis->getMaiorLocalizacaoCartografica());
    // The preset needs both ends. If either location did not split, Faixa keeps what it held and
    // Contar judges that.
    if (menor && maior)
        for (int i = 0; i < 5; ++i) {
            Faixa[static_cast<std::size_t>(i)] = (*menor)[static_cast<std::size_t>(i)];
            // The end's parts sit five places after the start's: the start's sector is at 1 and
            // the end's at 6.
            Faixa[static_cast<std::size_t>(i + 5)] = (*maior)[static_cast<std::size_t>(i)];
        }
    // The query sorts the years in descending order, so the front one is the latest open year.
    Exercicio = FExercicios.empty() ? std::string() : FExercicios.front();
    Contar();
    if (Focar)
        Focar(TCampoNovoLote::Exercicio);
}

bool TIPTUNovoLotePresenter::AlterarFaixa(int AIndice, const std::string& ATexto) {
    // The checks come before any change: a refused text leaves both the range and the count as
    // they were.
    if (AIndice < 0 || AIndice >= 10 || !ParteValida(ATexto))
        return false;
    Faixa[static_cast<std::size_t>(AIndice)] = ATexto;
    Contar();
    return true;
}

void TIPTUNovoLotePresenter::Contar() {
    // One empty or invalid part clears the count, and CriarLote reads an empty count as a range
    // without properties. The check also keeps std::stoi below from throwing on an empty text.
    for (const auto& parte : Faixa)
        if (parte.empty() || !ParteValida(parte)) {
            FQtdImoveis.clear();
            return;
        }
    int n[10];
    for (int i = 0; i < 10; ++i)
        n[i] = std::stoi(Faixa[static_cast<std::size_t>(i)]);
    FQtdImoveis = Contador(Servico<Zuv::Model::IImovelService>()->qtdImoveisNaFaixa(
        n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9]));
}

bool TIPTUNovoLotePresenter::CriarLote() {
    // The checks run in a fixed order: description, count, year, then conflict with other batches.
    // The first that fails shows its message, moves the focus and ends the method with the dialog
    // still open.
    const std::string descricao = Aparar(Descricao);
    if (descricao.empty()) {
        TDialogUtils::ShowMessage("Informe uma descrição para o lote!", TMsgDlgType::mtInformation);
        if (Focar)
            Focar(TCampoNovoLote::Descricao);
        return false;
    }
    // The count is a text here: empty stands for an incomplete range and "0" for a complete one
    // that matches nothing.
    if (FQtdImoveis.empty() || FQtdImoveis == "0") {
        TDialogUtils::ShowMessage("Não existem nenhum imóvel cadastrado no intervalo informado!",
                                  TMsgDlgType::mtInformation);
        if (Focar)
            Focar(TCampoNovoLote::FaixaInicial);
        return false;
    }
    const auto exercicio = LerExercicio(Exercicio);
    if (!exercicio) {
        TDialogUtils::ShowMessage("Escolha um exercício!", TMsgDlgType::mtInformation);
        if (Focar)
            Focar(TCampoNovoLote::Exercicio);
        return false;
    }
    // The conversion relies on the count tested above: Contar fills it only after all ten parts
    // passed ParteValida.
    int n[10];
    for (int i = 0; i < 10; ++i)
        n[i] = std::stoi(Faixa[static_cast<std::size_t>(i)]);
    using Zuv::Iptu::TFuncoesCalculoIPTU;
    if (TFuncoesCalculoIPTU::ExisteConflitoLote(*exercicio, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7],
                                                n[8], n[9])) {
        TDialogUtils::ShowMessage(
            "A faixa informada possui imóvel(is) que já estão incluídos em outro lote desse mesmo exercício!",
            TMsgDlgType::mtInformation);
        if (Focar)
            Focar(TCampoNovoLote::FaixaInicial);
        return false;
    }
    FCriouLote = true;
    Vantrel::Persistence::TGenericDAO<Zuv::Model::TParametroIptu> dao(false, ConexaoPrincipal());
    std::shared_ptr<Zuv::Model::TParametroIptu> parametro = dao.Find(TValue(*exercicio));
    if (!parametro) {
        // The flag goes back before the throw, since no batch exists yet and PodeFechar must still
        // ask.
        FCriouLote = false;
        throw Vantrel::Core::EBusinessException("O exercício " + Exercicio + " não está mais cadastrado!");
    }
    // The new batch takes its four due dates from the year's parameters as they are at this
    // moment.
    FIdLote = TFuncoesCalculoIPTU::IncluirNovoLote(
        descricao, *exercicio, parametro->DataVencimentoCotaUnica(), parametro->DataVencimento1aParcela(),
        parametro->DataVencimento2aParcela(), parametro->DataVencimento3aParcela(), n[0], n[1], n[2], n[3],
        n[4], n[5], n[6], n[7], n[8], n[9]);
    TDialogUtils::ShowMessage("Lote criado com sucesso!", TMsgDlgType::mtInformation);
    return true;
}

bool TIPTUNovoLotePresenter::PodeFechar() {
    if (FCriouLote)
        return true;
    return TDialogUtils::Confirmation("Confirmação",
                                      "Deseja realmente cancelar a inclusão desse novo lote de IPTU?",
                                      Vantrel::Core::TDialogButton::bNo);
}

} // namespace Zuv::Ui::Iptu
