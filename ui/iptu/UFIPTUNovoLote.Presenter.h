// The rules of the new IPTU batch dialog, free of widgets: the open fiscal years, the range preset to the
// whole register, the live count, the checks of "Criar Lote [ENTER]" and the closing question.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>
#include "Zuv.Ui.Iptu.Comum.h"

namespace Zuv::Ui::Iptu {

// The dialog's fields the rules hand the focus to: the fiscal year, the description and the range's first
// edit (the start's district).
enum class TCampoNovoLote { Exercicio, Descricao, FaixaInicial };

class TIPTUNovoLotePresenter {
public:
    // The range (Faixa) holds ten parts: district, sector, block, lot and unit of the start, then of the end.
    // What a range edit accepts: 0 to 4 digits.
    static bool ParteValida(const std::string& ATexto);

    std::function<void(TCampoNovoLote ACampo)> Focar;

    void Mostrar();
    const std::vector<std::string>& Exercicios() const { return FExercicios; }
    std::string Exercicio; // the selected "dd.mm.yyyy"
    std::string Descricao;
    std::array<std::string, 10> Faixa;
    // A range edit changed: the count again. A text the edit cannot hold is refused and the edit keeps its
    // text.
    bool AlterarFaixa(int AIndice, const std::string& ATexto);
    const std::string& QtdImoveis() const { return FQtdImoveis; }
    // "Criar Lote [ENTER]": true once the batch was created (the dialog closes with OK).
    bool CriarLote();
    // The closing question, unless the batch was created.
    bool PodeFechar();
    int IdLoteCriado() const { return FIdLote; }

private:
    void Contar();
    std::vector<std::string> FExercicios;
    std::string FQtdImoveis;
    bool FCriouLote = false;
    int FIdLote = 0;
};

} // namespace Zuv::Ui::Iptu
