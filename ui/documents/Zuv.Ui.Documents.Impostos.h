// The revenue-line area of the document forms: the read-only grid of up to five lines with its total, the
// buttons and the line editor page, bound to the document's TRevenueLines; the form tells it what to add.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <QGroupBox>
#include "Zuv.Documents.RevenueLines.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace Platform::Widgets {
class TButtonEdit;
class TCurrencyEdit;
} // namespace Platform::Widgets

namespace Zuv::Ui::Dam {
class TEditorImposto;
}

namespace Zuv::Ui::Documents {

// What the documents' revenue areas differ in.
struct ROpcoesImpostos {
    bool ColunaCodigo = false;      // the grid shows the revenue's code (the permit's)
    bool EditarSoComLinhas = false; // the grid's "Editar" item is off while there is no line
};

class TPainelImpostos : public QGroupBox {
    Q_OBJECT
public:
    // ALinhas lives as long as the panel; its policy names the editor's value types.
    TPainelImpostos(Zuv::Documents::TRevenueLines& ALinhas, QWidget* AParent,
                    ROpcoesImpostos AOpcoes = ROpcoesImpostos());

    // Before a line typed by hand is written: a refusal of the document's own (the ITBI's rate without
    // nature).
    std::function<std::optional<Zuv::Documents::RRevenueRefusal>(const std::string& ATipo)> AntesDeAdicionar;
    // Before any change of the lines: the form copies its values into the model.
    std::function<void()> LerDocumento;
    // A refusal naming a control of the form.
    std::function<void(const std::string& AControle)> Focar;

    // The lines shown again; the editor page closed.
    void Mostrar();
    bool EditorAberto() const;
    // Shows a refusal in its box and focuses its control.
    void Recusar(const Zuv::Documents::RRevenueRefusal& ARecusa);
    void Recusar(const Zuv::Dam::RLineRefusal& ARecusa) { Recusar(Zuv::Documents::Recusa(ARecusa)); }
    // Read-only: the grid disabled, the buttons hidden.
    void SomenteLeitura(bool AVisualizacao);

    void Adicionar();
    void Editar();
    void RemoverLinha();
    void Confirmar();
    void Cancelar();
    void BuscarReceita();
    // The revenue edit's search window (the form binds it once its controls are in place).
    void RegistrarBusca();

    QStackedWidget* notebookImpostos;
    QTableWidget* viewImpostos;
    QLabel *lb_total, *lb_imposto;
    Platform::Widgets::TButtonEdit* ed_imposto;
    QComboBox* ed_tipo;
    Platform::Widgets::TCurrencyEdit* ed_aliquota;
    QPushButton *btInserirImposto, *btEditarImposto, *btDeletarImposto, *btOkImposto, *btCancelarImposto;
    // The grid's pop-up menu, whose items the three buttons run.
    QMenu* menuImpostos;
    QAction *actAdicionarImposto, *actEditarImposto, *actRemoverImposto;

private:
    void MostrarBotoes(bool AVisiveis);

    Zuv::Documents::TRevenueLines& FLinhas;
    // The line editor page; its controls are the ed_imposto ... btCancelarImposto above.
    Zuv::Ui::Dam::TEditorImposto* FEditor;
    ROpcoesImpostos FOpcoes;
    bool FSomenteLeitura = false;
};

} // namespace Zuv::Ui::Documents
