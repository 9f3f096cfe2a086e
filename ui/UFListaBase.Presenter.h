// The rules every list screen shares, free of widgets: a descriptor names the list's statement, columns,
// status letters with their texts and styles, order, default month filter, counters, actions with their
// permission keys and row predicates, pop-up items, quick-search items, export word and the field it
// refocuses by; the presenter does the rest once (the reload cycle over the grid manager, the counters within
// the user's filter, the focus kept across a reload, the actions' states and runs, the export title).
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Platform.Orm.Mapping.h"
#include "Vantrel.Persistence.Interfaces.h"
#include "Vantrel.UI.Base.Types.h"
#include "Vantrel.UI.Grid.Manager.h"

namespace Zuv::Ui {

using Platform::Rtl::TValue;

// The focused row of a list: its values by field name. Without a row every value is Null.
class TLinhaLista {
public:
    using TLeitor = std::function<TValue(const std::string&)>;
    TLinhaLista() = default;
    explicit TLinhaLista(TLeitor ALeitor) : FLeitor(std::move(ALeitor)) {}
    // A row of fixed values (the tables of the rules' tests).
    static TLinhaLista De(std::map<std::string, TValue> AValores);

    bool Existe() const { return static_cast<bool>(FLeitor); }
    TValue Valor(const std::string& ACampo) const;
    bool Nulo(const std::string& ACampo) const { return Valor(ACampo).IsNull(); }
    // "" for Null.
    std::string Texto(const std::string& ACampo) const;
    // 0 for Null.
    int Inteiro(const std::string& ACampo) const;

private:
    TLeitor FLeitor;
};

using TPredicadoLinha = std::function<bool(const TLinhaLista&)>;

// The common predicates: any row; a row whose status is not the letter.
bool ComLinha(const TLinhaLista& ALinha);
TPredicadoLinha StatusNao(std::string ALetra, std::string ACampo = "STATUS");

// One column: its band, the grid's column (its long caption, for the column chooser and the export, in
// Coluna.LongCaption), whether it starts hidden and its text colour ("" the grid's own).
struct RColunaLista {
    std::string Banda;
    RGridColumnInfo Coluna;
    bool Oculta = false;
    std::string CorTexto = {};

    // The same column with its long caption; hidden and not offered in the column chooser; centred.
    RColunaLista Longa(std::string ACaption) const;
    RColunaLista NaoPersonalizavel() const;
    RColunaLista Centrada() const;
};

RColunaLista ColunaLista(std::string ABanda, std::string ACampo, std::string ACaption,
                         TGridFieldKind AKind = TGridFieldKind::Texto, bool AOculta = false,
                         std::string ACor = {}, std::string AFormato = {});
// The statement's columns "A.REC1_ID, A.REC1_TIPO_RECEITA, ..." of the five revenue lines of a document (with
// the revenue's type column where the table has one).
std::string SqlReceitas(const std::string& AAlias, bool ATipoReceita = true);

// A status letter, the text the statement shows for it and the style of its cell.
struct REstiloStatus {
    std::string Letra;
    std::string Descricao;
    std::string
        Estilo; // "stDocumentoEmitido", "stDocumentoLancado", "stDocumentoCancelado", "stContribuinteAtivo"
};

// One footer counter: its label's name, its format ("Alvarás Emitidos = %s") and the service's count over the
// list's statement with literal values (the grid manager writes them; no typed text reaches the count as is).
struct RContadorLista {
    std::string Nome;
    std::string Formato;
    std::string Estilo; // the colour of its square
    std::function<int(const std::string& ASql)> Contar;
};

// One action: its name, its button caption ("" none), the permission key the frame checks first ("" none),
// its run and when it is enabled for the focused row (empty: always).
struct RAcaoLista {
    std::string Nome;
    std::string Caption;
    std::string Chave;
    std::function<void()> Executar;
    TPredicadoLinha Habilitada = {};
    bool Servico = false;    // under the "Serviços" heading rather than the operations' one
    bool LinhaAntes = false; // a line above its button on the left panel
};

// One pop-up item: its caption, the action it runs, when it is enabled (empty: the action's own rule). An
// item without caption is a separator.
struct RItemMenuLista {
    std::string Caption;
    std::string Acao;
    TPredicadoLinha Habilitado = {};
};

// One quick-search item: caption, field, kind ("lista", "inteiro", "data", "contem", "moeda") and, for a
// list, its codes and the texts shown for them.
struct RItemFiltroLista {
    std::string Titulo, Campo, Tipo;
    std::vector<std::string> Codigos = {}, Descricoes = {};
};

struct RDescritorLista {
    std::string Nome;   // the form's name ("FAlvaras"); the view's key is Nome + ".view"
    std::string Titulo; // the caption
    std::string CabecalhoOperacoes = "Operações"; // the left panel's heading above the operations
    std::string Sql;
    std::vector<RColunaLista> Colunas;
    std::string CampoStatus = "STATUS";
    // The column painted in the status's style, and the style of a letter none of Estilos names ("" none).
    std::string CampoDescricao = "STATUS_DESCRICAO";
    std::vector<REstiloStatus> Estilos;
    std::string EstiloOutros;
    std::vector<ROrderInfo> Ordem;
    // The date field of the current-month filter set on opening ("" none).
    std::string CampoFiltroPadrao;
    // Replaces the month filter when set (an empty one: no month filter).
    std::function<std::vector<RFiltroInfo>()> FiltroPadrao;
    // The list's own conditions, which no search or filter of the clerk's widens.
    std::function<std::vector<RFiltroInfo>()> FiltroFixo;
    std::vector<RContadorLista> Contadores;
    std::vector<RAcaoLista> Acoes;
    std::vector<RItemMenuLista> Menu;
    std::vector<RItemFiltroLista> ItensFiltro;
    // The export's title is this word, " - " and the municipality's name ("": the list has no export).
    std::string PalavraExportacao;
    // The field a reload locates the kept id in.
    std::string CampoFoco;
    // Double click and Enter run this action when it is enabled.
    std::string AcaoDuploClique = "Editar";
    // Enter in the grid runs this action ("" the double click's).
    std::string AcaoEnter;
};

// The style of a status letter by the descriptor ("" for an unknown letter).
std::string EstiloStatus(const RDescritorLista& ADescritor, const std::string& ALetra);
// The statement's text of the status description: CASE over the letters (fixed width when asked).
std::string SqlDescricaoStatus(const RDescritorLista& ADescritor, const std::string& AColuna);
// The SQL that writes a CPF or CNPJ under its mask by the person's kind; null when blank or of another kind.
std::string SqlCpfCnpjFormatado(const std::string& ATipo, const std::string& ADocumento);
// The first and last day of the month of the date.
std::pair<Platform::Rtl::TDateTime, Platform::Rtl::TDateTime> MesDaData(Platform::Rtl::TDateTime AData);
// "Texto = 1.001": the format with the count written "#,0".
std::string TextoContador(const std::string& AFormato, int AQtd);

// A window a list opens through the form manager by its class name: the entity and data-access object it
// edits, its title and mode, values set on the window before it shows (its public fields by name) and what
// the list does when it closes.
struct RPedidoTela {
    std::string Classe;
    Platform::Orm::TObjectRef Entidade;
    std::shared_ptr<Vantrel::Persistence::IDAO<>> DAO;
    std::string Titulo;
    TModo Modo;
    std::vector<std::pair<std::string, TValue>> Propriedades;
    std::function<void()> AoFechar;
};

// The modes a list opens a register window in.
TModo ModoInsercaoLista();
TModo ModoEdicaoLista();
TModo ModoVisualizacaoLista();

class TListaBasePresenter {
public:
    TListaBasePresenter(IGridView& AGrid, TcxGridManager& AManager, RDescritorLista ADescritor);
    ~TListaBasePresenter();

    RDescritorLista& Descritor() { return FDescritor; }
    const RDescritorLista& Descritor() const { return FDescritor; }

    // Showing: the view registered with the reload, the order, the default filter, the reload.
    void Abrir();
    // Runs the grid manager's statement again (seeing what other stations committed), counts, focuses the
    // kept id (or the first row) and tells the window.
    void Recarregar();
    // Called after every reload (the window repaints its buttons and counters).
    std::function<void()> AoRecarregar;
    // Opens a window by its class name (the window's form manager; tests record the requests).
    std::function<void(const RPedidoTela&)> AbrirTela;
    // The grid's filter builder (the window's).
    std::function<void()> AbrirFiltro;
    void Abrir(const RPedidoTela& APedido) {
        if (AbrirTela)
            AbrirTela(APedido);
    }

    bool TemLinha() const;
    TLinhaLista Linha() const;
    std::vector<std::string> Contadores() const { return FContadores; }

    // The action's and the pop-up item's state for the focused row.
    bool Habilitada(const std::string& AAcao) const;
    bool MenuHabilitado(const RItemMenuLista& AItem) const;
    // Runs the action when it is enabled: its key first, then its run.
    void Executar(const std::string& AAcao);
    // A pop-up item: enabled by its own rule, then its action's key and run.
    void ExecutarMenu(const RItemMenuLista& AItem);
    void DuploClique();
    void Enter();

    // The id to locate after the next reload (-1: the first row).
    void Focar(int AId) { FFoco = AId; }
    int Foco() const { return FFoco; }
    // The focused row's value of the focus field (0 without a row).
    int IdAtual() const;
    // The focused row's id when the row still exists in the table; otherwise the message, a reload and 0.
    // ATabela and AChave name the table and its key column (constants of the list); ACampo the row's field
    // holding the key ("" the focus field).
    int IdExistente(const std::string& ATabela, const std::string& AChave, const std::string& ACampo = {});

    // "ALVARÁS - <municipality>".
    std::string TituloExportacao() const;
    // The server's current date.
    static Platform::Rtl::TDateTime DataServidor();

private:
    const RAcaoLista* Acao(const std::string& ANome) const;
    void Rodar(const RAcaoLista& AAcao);

    IGridView& FGrid;
    TcxGridManager& FManager;
    RDescritorLista FDescritor;
    int FFoco = -1;
    std::vector<std::string> FContadores;
};

} // namespace Zuv::Ui
