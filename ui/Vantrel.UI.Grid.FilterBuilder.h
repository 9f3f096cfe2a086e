// The filter builder of the server grids ("Construtor de Filtros"): one line per condition (column,
// comparison, value, a second value for the ranges), joined by "E" (AND) or "OU" (OR). The conditions it
// hands out are the grid manager's filter conditions, so every value reaches the list's statement as a bound
// parameter.
#pragma once
#include <string>
#include <vector>
#include <QDialog>
#include "Vantrel.UI.Grid.Manager.h"

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace Zuv::Ui {

class TFConstrutorFiltros : public QDialog {
    Q_OBJECT
public:
    // The comparisons offered, in the order of the list, with their captions.
    struct ROperador {
        const char* Caption;
        TOperadorCondicional Operador;
        int Valores; // 0, 1 or 2 values; -1: a list separated by ";"
    };
    static const std::vector<ROperador>& Operadores();

    TFConstrutorFiltros(std::vector<RGridColumnInfo> AColunas, const std::vector<RFiltroInfo>& AFiltros,
                        bool AOu, QWidget* AParent = nullptr);

    // A new line; the comparison by its place in Operadores().
    void AdicionarCondicao(const std::string& AFieldName, int AOperador, const QString& AValor1 = {},
                           const QString& AValor2 = {});
    void RemoverCondicao(int AIndex);
    int QtdCondicoes() const { return static_cast<int>(FLinhas.size()); }
    void SetOu(bool AOu);
    bool Ou() const;
    // The conditions of the lines: "contém" as LIKE '%value%', a blank value as the null test, the digits of
    // a masked column. Lines without a column are left out.
    std::vector<RFiltroInfo> Condicoes() const;
    // "OK": accepts when every line has its values; otherwise says which is missing and stays open.
    void Confirmar();

private:
    struct RLinha {
        QWidget* Linha;
        QComboBox* Campo;
        QComboBox* Operador;
        QLineEdit* Valor1;
        QLineEdit* Valor2;
    };
    void AtualizarLinha(RLinha& ALinha);
    const RGridColumnInfo* Coluna(const std::string& AFieldName) const;
    std::vector<RGridColumnInfo> FColunas;
    std::vector<RLinha> FLinhas;
    QComboBox* FJuncao;
    QVBoxLayout* FLista;
};

} // namespace Zuv::Ui
