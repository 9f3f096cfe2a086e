// The SELIC table screen's logic, free of Qt: the year-by-month pivot of the rates, the months of the current
// year completed on opening, the choice of a cell and the entry of one month's rate. "Today" is injected (the
// database server's date in the program).
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "DataService.Selic.h"

namespace Zuv::Ui::Registers {

class ISelicView {
public:
    virtual ~ISelicView() = default;
    virtual void MostrarPainel(bool AMostrar) = 0;
    virtual void HabilitarGrade(bool AHabilitar) = 0;
    virtual void DefinirCampos(const std::string& AAno, const std::string& AMes,
                               const std::string& AValor) = 0;
    // "ano", "mes", "valor" or "grade".
    virtual void Focar(const std::string& ACampo) = 0;
    // Focuses the grid on a cell (row of the pivot, month 1 to 12).
    virtual void FocarCelula(int ALinha, int AMes) = 0;
    virtual void Informar(const std::string& AMensagem) = 0;
    // The pivot changed: the grid reads it again.
    virtual void Recarregar() = 0;
};

// One year of the pivot: the rate of each month (empty while not informed or without a row).
struct RAnoSelic {
    int Ano = 0;
    std::array<std::optional<Platform::Rtl::TDecimal>, 12> Meses;
};

class TCadSelicPresenter {
public:
    TCadSelicPresenter(ISelicView& AView, std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO,
                       std::function<Platform::Rtl::TDateTime()> AHoje);

    // The rows of the pivot, newest year first.
    const std::vector<RAnoSelic>& Pivot() const { return FPivot; }
    // A cell as shown (",0.00 %"; "" when empty).
    static std::string TextoCelula(const std::optional<Platform::Rtl::TDecimal>& AValor);
    bool Editando() const { return FEditando; }

    // The form was shown: the current year's missing months are created, the pivot is read.
    void Abrir();
    // A double click on the grid: on a data cell (row of the pivot, month 1 to 12) its year, month and rate
    // are entered and the cell is remembered; elsewhere (a row or month out of range) year and month are 0.
    // The focus goes to the year when it is 0, else to the month when it is 0, else to the rate.
    void EscolherCelula(int ALinha, int AMes);
    // The cell focused after a reload: the last one chosen (year, month), the first until one is.
    std::optional<std::pair<int, int>> CelulaLembrada() const { return FLembrada; }
    // "OK" with the three edits' texts; false when refused (the panel stays).
    bool Ok(const std::string& AAno, const std::string& AMes, const std::string& AValor);
    void Cancelar();
    // Escape: "Cancelar" while entering, else the form closes (true).
    bool Escape();

private:
    void Ler();
    void FocarLembrada();
    ISelicView& FView;
    Zuv::Registers::TTabelaSelic FTabela;
    std::function<Platform::Rtl::TDateTime()> FHoje;
    std::vector<RAnoSelic> FPivot;
    bool FEditando = false;
    std::optional<std::pair<int, int>> FLembrada;
};

} // namespace Zuv::Ui::Registers
