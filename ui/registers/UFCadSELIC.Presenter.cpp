// The SELIC table screen's logic, free of Qt: the year-by-month pivot and the entry of one month's rate.
#include "UFCadSELIC.Presenter.h"
#include <algorithm>
#include <cstdio>
#include <map>
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Ui::Registers {

using Platform::Rtl::TDecimal;

// The view is kept by reference, so it must outlive the presenter. It is not called here, because
// the form passes itself while its widgets do not exist yet. AHoje is kept as a function, not as a
// date, so opening and saving each ask for the day at that moment.
TCadSelicPresenter::TCadSelicPresenter(ISelicView& AView, std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO,
                                       std::function<Platform::Rtl::TDateTime()> AHoje)
    : FView(AView), FTabela(std::move(ADAO)), FHoje(std::move(AHoje)) {}

std::string TCadSelicPresenter::TextoCelula(const std::optional<TDecimal>& AValor) {
    return AValor ? Platform::Rtl::FormatFloat(",0.00 %", *AValor) : std::string();
}

// Rebuilds the pivot from the stored months. The map groups them by year in descending order, so
// months of 2023 and 2024 read in any order give row 0 = 2024 and row 1 = 2023.
void TCadSelicPresenter::Ler() {
    std::map<int, RAnoSelic, std::greater<>> anos;
    for (const auto& m : FTabela.Meses()) {
        auto& ano = anos[m.Ano];
        ano.Ano = m.Ano;
        // Month 1 goes to slot 0 and month 12 to slot 11. A number outside that range would index
        // past the array, so its rate is dropped, though its year still gets a row.
        if (m.Mes >= 1 && m.Mes <= 12)
            ano.Meses[static_cast<std::size_t>(m.Mes - 1)] = m.Valor;
    }
    FPivot.clear();
    for (auto& [ano, linha] : anos)
        FPivot.push_back(linha);
    FView.Recarregar();
}

// Looks the remembered cell up by year, not by row, because a reload can add years and shift the
// rows. If (2023, 5) was on row 0 and 2024 appears, the focus goes to row 1, month 5. A year no
// longer in the pivot falls back to the first row and month 1.
void TCadSelicPresenter::FocarLembrada() {
    FView.Focar("grade");
    if (FPivot.empty())
        return;
    int linha = 0, mes = 1;
    if (FLembrada)
        for (std::size_t i = 0; i < FPivot.size(); ++i)
            if (FPivot[i].Ano == FLembrada->first) {
                linha = static_cast<int>(i);
                mes = FLembrada->second;
            }
    FView.FocarCelula(linha, mes);
}

void TCadSelicPresenter::Abrir() {
    // Must run before Ler, so that the months it adds are in the pivot just read.
    FTabela.CriarMesesFaltantes(Platform::Rtl::YearOf(FHoje()));
    Ler();
    FocarLembrada();
}

void TCadSelicPresenter::EscolherCelula(int ALinha, int AMes) {
    int ano = 0, mes = 0;
    std::string valor;
    // The form passes (-1, 0) for a double click outside the data cells. That fails this test, so
    // year and month stay 0, the rate stays blank and the remembered cell is not replaced.
    if (ALinha >= 0 && ALinha < static_cast<int>(FPivot.size()) && AMes >= 1 && AMes <= 12) {
        const RAnoSelic& linha = FPivot[static_cast<std::size_t>(ALinha)];
        ano = linha.Ano;
        mes = AMes;
        // The rate in the entry's own format, as the cell shows it.
        valor = TextoCelula(linha.Meses[static_cast<std::size_t>(AMes - 1)]);
        FLembrada = std::make_pair(ano, mes);
    }
    FEditando = true;
    FView.MostrarPainel(true);
    FView.HabilitarGrade(false);
    // The year shows four digits and the month two, as the edits write them.
    char ano4[16], mes2[16];
    std::snprintf(ano4, sizeof ano4, "%04d", ano);
    std::snprintf(mes2, sizeof mes2, "%02d", mes);
    FView.DefinirCampos(ano4, mes2, valor);
    FView.Focar(ano == 0 ? "ano" : mes == 0 ? "mes" : "valor");
}

bool TCadSelicPresenter::Ok(const std::string& AAno, const std::string& AMes, const std::string& AValor) {
    // Turns an edit's text into a number, with 0 for anything unusable: " 05 " gives 5, while "",
    // "1a" and "12345" give 0. The four-character limit also keeps std::stoi within range.
    auto inteiro = [](const std::string& ATexto) {
        const std::string t = Platform::Rtl::Trim(ATexto);
        if (t.empty() || t.size() > 4 || !Zuv::Registers::TRegrasCadastro::SomenteDigitos(t))
            return 0;
        return std::stoi(t);
    };
    std::optional<TDecimal> valor;
    std::string texto = Platform::Rtl::Trim(AValor);
    // The cell's own format is accepted back: "1,25 %" loses the sign, and the second trim removes
    // the space that stood before it, leaving "1,25". A blank text skips the parsing and reaches
    // Gravar as an empty rate.
    std::erase(texto, '%');
    texto = Platform::Rtl::Trim(texto);
    if (!texto.empty()) {
        try {
            valor = TDecimal::ParseBR(texto);
        } catch (const std::exception&) {
            FView.Informar("'" + Platform::Rtl::Trim(AValor) + "' não é um valor válido.");
            FView.Focar("valor");
            return false;
        }
    }
    // A refusal carries its message and the name of the edit to focus. Returning here leaves
    // FEditando set and the panel open with the typed texts.
    if (const auto recusa = FTabela.Gravar(inteiro(AAno), inteiro(AMes), valor, FHoje())) {
        FView.Informar(recusa->Mensagem);
        FView.Focar(recusa->Campo);
        return false;
    }
    FEditando = false;
    FView.DefinirCampos("", "", "");
    FView.Focar("ano");
    // The grid has to be enabled before FocarLembrada runs, since Qt gives no focus to a disabled
    // widget.
    FView.HabilitarGrade(true);
    Ler();
    FView.MostrarPainel(false);
    FocarLembrada();
    return true;
}

// Nothing was written, so the pivot is not read again. The edits keep their texts, which the next
// EscolherCelula overwrites.
void TCadSelicPresenter::Cancelar() {
    FEditando = false;
    FView.HabilitarGrade(true);
    FView.MostrarPainel(false);
    FView.Focar("grade");
}

bool TCadSelicPresenter::Escape() {
    if (FEditando) {
        Cancelar();
        return false;
    }
    return true;
}

} // namespace Zuv::Ui::Registers
