// The property search grid on Qt.
#include "UFBuscaImovel.h"
#include "Entidades.Zuv.h"
#include "UFBuscaImovel.Presenter.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Zuv.Ui.Iptu.Grades.h"

namespace Zuv::Ui::Iptu {

// Turns the presenter's statement and column list into a working grid: the base form receives the
// SQL, each column gets a kind and a visibility, and then come the painter and the sort order.
// FormCreate closes the sequence, when all of these are in place.
TFBuscaImovel::TFBuscaImovel(QWidget* AParent,
                             std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection)
    : TFVantrelUIBaseCadastro(QStringLiteral("FBuscaImovel"), TBuscaImovelPresenter::Sql(), AParent,
                              std::move(AConnection)) {
    Presenter().SetDesignCaption("Busca de Imóveis");
    setWindowTitle(QStringLiteral("Busca de Imóveis"));
    SetClazz(typeid(Zuv::Model::TImovel));
    using K = Zuv::Ui::TGridFieldKind;
    std::vector<Zuv::Ui::RGridColumnInfo> colunas;
    for (const auto& c : TBuscaImovelPresenter::Colunas()) {
        const std::string campo = c.Campo;
        // The kind follows the name's start: INSCRICAO_LOTE and ID_ISENCAO are numbers, while
        // LOGRADOURO_NUMERO is text because it merely ends in NUMERO. A new column with one of
        // these prefixes becomes numeric too.
        const K tipo = campo == "DATA" ? K::DataHora
                       : campo == "CODIGO" || campo.rfind("INSCRICAO_", 0) == 0 || campo.rfind("ID_", 0) == 0
                           ? K::Numero
                           : K::Texto;
        auto coluna = Zuv::Ui::ColunaGrade(campo, c.Titulo, tipo);
        if (campo == "STATUS_DESCRICAO")
            coluna = coluna.Centrada();
        // The hidden columns stay out of the column chooser, but those the clerk may show again.
        if (c.Oculta)
            coluna = c.Personalizavel ? coluna.Oculta() : coluna.NaoPersonalizavel();
        colunas.push_back(coluna);
    }
    Grid()->DefineColumns(std::move(colunas));
    // The situation cell: red for a cancelled property, green otherwise, white text on both.
    PintarSituacao(
        Grid(), "COMANDO", [](const std::string& AComando, Platform::Widgets::TGridCellStyle& AStyle) {
            // The painter goes through the presenter's style name, so what counts as cancelled is
            // decided in one place.
            const bool cancelado = TBuscaImovelPresenter::EstiloSituacao(AComando) == "stDocumentoCancelado";
            AStyle.Fill = cancelado ? QColor(Qt::red) : QColor(0, 128, 0);
            AStyle.Text = QColor(Qt::white);
        });
    // The statement has no order of its own; the keys are added from the widest part, the
    // district, down to the unit.
    for (const char* campo :
         {"INSCRICAO_DISTRITO", "INSCRICAO_SETOR", "INSCRICAO_QUADRA", "INSCRICAO_LOTE", "INSCRICAO_UNIDADE"})
        Presenter().AddOrder(campo, Zuv::Ui::TOrderDirection::odAscending);
    FormCreate();
}

TFBuscaImovel::~TFBuscaImovel() = default;

} // namespace Zuv::Ui::Iptu

#include "moc_UFBuscaImovel.cpp"
