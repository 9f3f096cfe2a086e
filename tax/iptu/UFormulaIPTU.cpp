// The IPTU formula engine over the script interpreter, with the registered functions of each formula kind.
#include "UFormulaIPTU.h"
#include <cmath>
#include <unordered_map>
#include <vector>
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Rtl.Text.h"
#include "UFuncoesImovel.h"
#include "Vantrel.Persistence.DAO.h"

namespace Zuv::Iptu {

using namespace Zuv::Model;
using Platform::Orm::Linq;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TValue;

namespace {

// Reads an empty field as 0, so a property without the figure makes a product 0 instead of
// failing. ValorFatorItem is stricter: a factor row that exists without a value raises.
double ValueOr0(const Nullable<Platform::Rtl::TDecimal>& v) {
    return v.HasValue() ? v.Value().ToDouble() : 0.0;
}

// Drops the time of day, so one exercise gives one number however its date was read: 45000.75 and
// 45000.0 both give 45000.
std::int64_t Day(TDateTime d) {
    return static_cast<std::int64_t>(std::floor(d.Value()));
}

// A plain copy of a rate rule row. Minimo and Maximo both belong to the band; IdItem counts only
// when the rate depends on a factor of the property.
struct TFaixaAliquota {
    int IdItem;
    double Aliquota, Minimo, Maximo;
};

// The state the formulas of one thread share: the VVT, VVE and VVI results by exercise and property, the rate
// bands of an exercise, and the nested formulas that compute VVT, VVE and VVI on demand. Keyed by thread, so
// that a formula test on the main thread and a processing run never see each other's values, and by exercise,
// so that values of one fiscal year never answer for another.
struct TSharedState {
    // The outer key is the lower-case result name, the inner one comes from CacheKey. An entry
    // holds no trace of the formula text or of the property's data, so it stays in force until
    // LiberarMemoria frees it or a direct Calcular writes over it.
    std::unique_ptr<std::unordered_map<std::string, std::unordered_map<std::int64_t, double>>> Cache;
    std::unique_ptr<std::vector<TFaixaAliquota>> Aliquotas;
    // Has a meaning only while Aliquotas is set; Aliquota checks the pointer first and then this
    // day.
    std::int64_t AliquotasDia = 0;
    std::unique_ptr<TFormulaIPTU> NestedVVT, NestedVVE, NestedVVI;

    ~TSharedState() {
        // The nested formulas may reach the rate bands while they go.
        NestedVVI.reset();
        NestedVVT.reset();
        NestedVVE.reset();
    }
};

// Each thread gets its own instance, destroyed when the thread ends. The static Liberar methods
// therefore free only what the calling thread holds, and a worker thread has to call them itself.
thread_local TSharedState GShared;

const char* const SFracaoIdeal =
    "Quota que se atribui a cada unidade de um empreendimento imobiliário que corresponde ao coeficiente do "
    "direito ao "
    "\rrespectivo condômino sobre o terreno e o conjunto arquitetônico. A fração ideal é expressa sob forma "
    "decimal ou "
    "ordinária. Diz-se também o quinhão ou porção sobre o qual recai a propriedade do condômino.";

// Puts the day in the high 32 bits and the id in the low 32: day 45000 and id 7 give 45000 * 2^32
// + 7 = 193273528320007. The step through uint32_t stops a negative id from spreading its sign
// bits over the day.
std::int64_t CacheKey(std::int64_t day, int id) {
    return (day << 32) ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(id));
}

// Must run before the cache is dereferenced, because LiberarMemoria leaves the pointer null. On an
// existing cache it changes nothing.
void EnsureCache() {
    if (!GShared.Cache) {
        GShared.Cache =
            std::make_unique<std::unordered_map<std::string, std::unordered_map<std::int64_t, double>>>();
        for (const char* k : {"vvt", "vve", "vvi"})
            (*GShared.Cache)[k];
    }
}

// Any name other than vvt and vve gets the VVI text. ValorEncadeado, the caller, passes only the
// three names in lower case.
const std::string& FormulaDoTipo(const TParametroIptu& p, const std::string& tipo) {
    if (tipo == "vvt")
        return p.FormulaVvt();
    if (tipo == "vve")
        return p.FormulaVve();
    return p.FormulaVvi();
}

} // namespace

// ---- TFormulaIPTU ----

std::unique_ptr<TFormulaIPTU> TFormulaIPTU::FormulaFactory(const std::string& tipo, IDAOPtr DAO) {
    std::string t = Platform::Rtl::LowerCase(tipo);
    if (t == "vvt")
        return std::make_unique<TFormulaIPTU_VVT>(std::move(DAO));
    if (t == "vve")
        return std::make_unique<TFormulaIPTU_VVE>(std::move(DAO));
    if (t == "vvi")
        return std::make_unique<TFormulaIPTU_VVI>(std::move(DAO));
    if (t == "iptu")
        return std::make_unique<TFormulaIPTU_IPTU>(std::move(DAO));
    if (t == "tcl")
        return std::make_unique<TFormulaTSU_TCL>(std::move(DAO));
    if (t == "tcc")
        return std::make_unique<TFormulaTSU_TCC>(std::move(DAO));
    if (t == "tip")
        return std::make_unique<TFormulaTSU_TIP>(std::move(DAO));
    if (t == "tlp")
        return std::make_unique<TFormulaTSU_TLP>(std::move(DAO));
    throw Platform::Rtl::Exception(SFormulaTipoNaoReconhecido);
}

TFormulaIPTU::TFormulaIPTU(IDAOPtr DAO) : FDAO(std::move(DAO)) {
    if (!FDAO)
        FDAO = std::make_shared<Vantrel::Persistence::TGenericDAO<>>();
    // The parent is set before any text is compiled, since SetFormula compiles at once and names
    // are resolved against what the script knows by then.
    fsScript.SetParent(&Platform::Script::TScript::GlobalUnit());
    // A formula is a short calculation; a run this long is a loop that does not end.
    fsScript.SetStepLimit(1'000'000);
    // The functions are only registered here and read the property when the script calls them, so
    // a formula can be built and compiled before it has a property or parameters. They capture
    // this, which is why the class cannot be copied.
    RegistrarFuncao("Area_Terreno", [this] { return ValueOr0(Imovel().AreaTerreno()); });
    RegistrarFuncao("Area_Unidade", [this] { return ValueOr0(Imovel().AreaUnidade()); });
    RegistrarFuncao("Testada_Imovel", [this] { return ValueOr0(Imovel().TestadaImovel()); });
    RegistrarFuncao("UFM_Valor", [this] { return ValorUFM(); });
    EnsureCache();
}

TFormulaIPTU::~TFormulaIPTU() = default;

void TFormulaIPTU::PreencherDicionario() {
    AdicionarEntrada("AREA_TERRENO", "Área total do terreno em metros quadrados.");
    AdicionarEntrada("AREA_UNIDADE", "Área edificada (construída) da unidade em metros quadrados.");
    AdicionarEntrada(
        "TESTADA_IMOVEL",
        "Testada do imóvel em metros. Testada é a linha que separa o lote do logradouro público.");
    AdicionarEntrada("UFM_VALOR", "Valor em reais da UFM do município no presente exercício.");
}

// Registers a function without parameters that returns a real. The listed names are dropped
// because VariaveisEValores would otherwise go on without the new one.
void TFormulaIPTU::RegistrarFuncao(const std::string& name, std::function<double()> fn) {
    fsScript.AddMethod("function " + name + ": real;", std::move(fn));
    FItens.reset();
}

void TFormulaIPTU::RegistrarVariavel(const std::string& name) {
    // Calcular clears and reads back the variable of this name, and its lower-case form decides
    // whether the result goes to the shared cache. A second call would replace the result
    // variable.
    FVariavel = name;
    fsScript.AddVariable(name, "real", TValue(0.0));
    FItens.reset();
}

// Does not clear the factor lists, the land-area bands or the UFM value already read. One object
// therefore serves one exercise; ValorEncadeado follows this by making a new nested formula when
// the day changes.
void TFormulaIPTU::setParametros(std::shared_ptr<TParametroIptu> Value) {
    FParametrosIPTU = std::move(Value);
}

void TFormulaIPTU::SetFormula(const std::string& text) {
    // Keeps the text as given, without the wrapping, because ValorEncadeado compares it with the
    // text in the parameters to see whether a nested formula is still current.
    FFormula = text;
    // Clears the wrapping of an earlier text; otherwise a complete program set after a bare
    // formula would be wrapped too. For example, "vvt := Area_Terreno * 2" is compiled as "begin
    // vvt := Area_Terreno * 2", then "end." on the next line, while a text with its own "END."
    // stays as it is.
    fsScript.SetWrapping("", "");
    auto& lines = fsScript.Lines();
    lines.clear();
    if (text.empty()) {
        lines.push_back("begin end.");
    } else {
        // The closing "end." goes on a line of its own, so that a formula ending in a "//" comment does not
        // swallow it; the opening stays on the first line, which keeps the user's line numbers.
        if (Platform::Rtl::LowerCase(text).find("end.") == std::string::npos)
            fsScript.SetWrapping("begin ", "\nend.");
        fsScript.Lines().push_back(text);
    }
    FItens.reset();
    fsScript.Compile();
}

const std::string& TFormulaIPTU::ErrorMsg() const {
    return fsScript.ErrorMsg();
}

// Compiles the current text again and returns the outcome, which SetFormula drops. ErrorMsg then
// tells about this compilation.
bool TFormulaIPTU::Validar() {
    FItens.reset();
    return fsScript.Compile();
}

double TFormulaIPTU::Calcular(int id_imovel) {
    auto imovel = FDAO->Find(typeid(TImovel), TValue(id_imovel)).As<TImovel>();
    // Stored even when nothing was found, so that a later VariaveisEValores does not show the
    // values of the property before it.
    FImovel = imovel;
    if (!imovel)
        return 0;
    return Calcular(imovel);
}

// Runs the script for this property whether or not a value is cached; only ValorEncadeado reads
// the cache. The property stays set afterwards, so VariaveisEValores can be called next to record
// what was used.
double TFormulaIPTU::Calcular(const std::shared_ptr<TImovel>& imovel) {
    FImovel = imovel;
    double result = 0;
    try {
        // Nothing of the previous property may answer for this one.
        fsScript.SetVariable(FVariavel, TValue(0.0));
        fsScript.Execute();
        TValue v = fsScript.GetVariable(FVariavel);
        if (v.IsNull())
            return 0;
        result = v.AsDouble();
    } catch (const Platform::Script::EScriptRuntimeError&) {
        // Also catches EFormulaIPTU, which derives from this error, so a missing factor value or
        // missing parameters end here. The early return skips the cache write below.
        return 0;
    } catch (const Platform::Script::EScriptError&) {
        return 0; // a text that did not compile
    }
    // Only the three chained results are shared. When a run computes VVT and VVE before VVI on the
    // same thread, the VVI formula finds both here and needs no nested formula. Without parameters
    // there is no exercise for the key, so nothing is stored.
    std::string key = Platform::Rtl::LowerCase(FVariavel);
    if (imovel && FParametrosIPTU && (key == "vvt" || key == "vve" || key == "vvi")) {
        EnsureCache();
        (*GShared.Cache)[key][CacheKey(Day(FParametrosIPTU->DataExercicio()), imovel->Id())] = result;
    }
    return result;
}

// Reading an item that is a registered function calls it again for the current property, so this
// belongs after Calcular and before the next property. The result variable shows what the last run
// left in it.
std::string TFormulaIPTU::VariaveisEValores() {
    // The names change only with the text or the registered functions, so they are listed once for all the
    // properties of a run.
    if (!FItens)
        FItens = std::make_unique<std::vector<Platform::Script::TScriptItem>>(fsScript.Items());
    std::string out;
    for (const auto& item : *FItens) {
        TValue v;
        try {
            v = fsScript.GetVariable(item.Name);
        } catch (const Platform::Script::EScriptRuntimeError&) {
            continue; // a function with nothing to read (no property yet, a factor row without value)
        }
        if (v.IsNull())
            continue;
        out += item.Name + " = " + Platform::Script::VarToStr(v) + "\r";
    }
    return out;
}

// Drops the results of every exercise and property of this thread, but not the nested formulas;
// those go with the LiberarMemoria of the VVI and IPTU kinds. EnsureCache builds the maps again at
// the next use.
void TFormulaIPTU::LiberarMemoria() {
    GShared.Cache.reset();
}

const TImovel& TFormulaIPTU::Imovel() const {
    if (!FImovel)
        throw EFormulaIPTU("Nenhum imóvel em cálculo");
    return *FImovel;
}

const TParametroIptu& TFormulaIPTU::ParametrosIPTU() const {
    if (!FParametrosIPTU)
        throw EFormulaIPTU("Os parâmetros do exercício não foram informados");
    return *FParametrosIPTU;
}

// Reads all factor values of the exercise with one query and keeps them for the life of the
// object, so a run over many properties does not query per item. The list is moved into place only
// when complete: if the query raises, the next call starts again.
void TFormulaIPTU::LoadFatores() {
    if (FListaFator)
        return;
    auto list = std::make_unique<std::vector<TFatorLinha>>();
    auto rows = FDAO->CreateCriteria(typeid(TFatorValor))
                    .Add(Linq().Eq("Data", TValue(ParametrosIPTU().DataExercicio())))
                    .ListObjects();
    for (const auto& r : rows) {
        auto f = r.As<TFatorValor>();
        TFatorLinha l{f->IdItem(), {}};
        if (f->ValorFator().HasValue())
            l.Valor = f->ValorFator().Value().ToDouble();
        list->push_back(l);
    }
    FListaFator = std::move(list);
}

// With rows 12 = 1.1 and 13 without value, item 12 gives 1.1, item 13 raises and makes the whole
// formula 0, and item 99 gives 0, which zeroes only the terms it multiplies.
double TFormulaIPTU::ValorFatorItem(const Nullable<int>& id_item) {
    if (id_item.IsNull())
        return 0;
    LoadFatores();
    for (const auto& l : *FListaFator) {
        if (l.Id != id_item.Value())
            continue;
        if (l.Valor.IsNull())
            throw EFormulaIPTU("O item de fator " + std::to_string(l.Id) + " não tem valor no exercício");
        return l.Valor.Value();
    }
    return 0;
}

// Answers 1, neutral in a product, for a property not marked "S" and for an area outside every
// band. Bands include both ends and are tried by ascending minimum: with 5000 to 10000 = 0.9 and
// 10000 to 20000 = 0.8, an area of 10000 gives 0.9 and one of 25000 gives 1.
double TFormulaIPTU::FatorGleba() {
    if (Imovel().Gleba() != "S")
        return 1;
    if (!FListaFatorGleba) {
        auto list = std::make_unique<std::vector<TFaixaGleba>>();
        auto rows = FDAO->CreateCriteria(typeid(TFatorGleba))
                        .Add(Linq().Eq("Data", TValue(ParametrosIPTU().DataExercicio())))
                        .AddOrder("AreaTerrenoMinimo", true)
                        .ListObjects();
        for (const auto& r : rows) {
            auto g = r.As<TFatorGleba>();
            list->push_back({g->AreaTerrenoMinimo().ToDouble(), g->AreaTerrenoMaximo().ToDouble(),
                             g->ValorFator().ToDouble()});
        }
        FListaFatorGleba = std::move(list);
    }
    double area = ValueOr0(Imovel().AreaTerreno());
    for (const auto& b : *FListaFatorGleba)
        if (b.Minimo <= area && area <= b.Maximo)
            return b.Valor;
    return 1;
}

// The next FatorGleba reads the bands from the database again, which is needed after they were
// edited while this object lives.
void TFormulaIPTU::LiberarListaFatorGleba() {
    FListaFatorGleba.reset();
}

double TFormulaIPTU::FracaoIdeal() {
    return TFuncoesCalculoIPTU::getFracaoIdeal(Imovel());
}

double TFormulaIPTU::ValorUFM() {
    // The field starts at -1, so any value not above 0 means "not read yet". A positive value is
    // asked of the service once per object; a 0 is asked for again at each call.
    if (!(FValorUFM > 0)) {
        auto service = Platform::Di::GlobalContainer().Resolve<IReceitaService>();
        FValorUFM = service->getValorUFIR(ParametrosIPTU().DataExercicio()).ToDouble();
    }
    return FValorUFM;
}

// Links the kinds: IPTU asks for vvi, whose nested formula asks for vvt and vve, each through this
// method. Afterwards the three maps hold a value under the same key, so the next formula for that
// property and exercise runs no nested script.
double TFormulaIPTU::ValorEncadeado(const std::string& tipo) {
    const TImovel& imovel = Imovel();
    const TParametroIptu& params = ParametrosIPTU();
    EnsureCache();
    auto& cache = (*GShared.Cache)[tipo];
    std::int64_t key = CacheKey(Day(params.DataExercicio()), imovel.Id());
    if (auto it = cache.find(key); it != cache.end())
        return it->second;

    // A reference to the thread's slot, so the nested formula made below outlives this object and
    // serves the other formulas of the thread.
    auto& nested = tipo == "vvt" ? GShared.NestedVVT : tipo == "vve" ? GShared.NestedVVE : GShared.NestedVVI;
    // A nested formula of another exercise or of an edited text is made again.
    if (nested &&
        (!nested->Parametros() || Day(nested->Parametros()->DataExercicio()) != Day(params.DataExercicio()) ||
         nested->Formula() != FormulaDoTipo(params, tipo)))
        nested.reset();
    if (!nested) {
        // Built aside and moved into the slot only when its text is set, so an exception leaves
        // the slot empty. It shares this formula's DAO and holds on to it until the slot is reset,
        // so its queries run on that same connection.
        auto made = FormulaFactory(tipo, FDAO);
        made->setParametros(FParametrosIPTU);
        made->SetFormula(FormulaDoTipo(params, tipo));
        nested = std::move(made);
    }
    // The nested formula answers 0 for its own errors; errors of data access go on to the caller.
    double value = nested->Calcular(FImovel);
    // Calcular stores only a successful result, so this write also keeps the 0 of a failed one and
    // the property is not evaluated again. The map is looked up afresh because the reference taken
    // above would dangle if the cache had been freed meanwhile.
    EnsureCache();
    (*GShared.Cache)[tipo][key] = value;
    return value;
}

// ---- the formula kinds ----

TFormulaIPTU_VVT::TFormulaIPTU_VVT(IDAOPtr DAO) : TFormulaIPTU(std::move(DAO)) {
    // A virtual call inside a constructor reaches the class under construction, not a later
    // override. The base constructor could not fill this kind's entries, so each kind calls the
    // method itself.
    PreencherDicionario();
    RegistrarVariavel("vvt");
    RegistrarFuncao("Valor_M2_Terreno", [this] { return ValueOr0(ParametrosIPTU().ValorM2Terreno()); });
    RegistrarFuncao("Fator_Localizacao", [this] { return FatorLocalizacao(); });
    RegistrarFuncao("Topografia", [this] { return ValorFatorItem(Imovel().FatorTopografia()); });
    RegistrarFuncao("Situacao", [this] { return ValorFatorItem(Imovel().FatorSituacaoTerreno()); });
    RegistrarFuncao("Pedologia", [this] { return ValorFatorItem(Imovel().FatorPedologia()); });
    RegistrarFuncao("Fracao_Ideal", [this] { return FracaoIdeal(); });
    RegistrarFuncao("Fator_Gleba", [this] { return FatorGleba(); });
}

void TFormulaIPTU_VVT::PreencherDicionario() {
    TFormulaIPTU::PreencherDicionario();
    AdicionarEntrada("VVT", "Variável obrigatória para retornar ao sistema o Valor Venal do Terreno.");
    AdicionarEntrada("VALOR_M2_TERRENO",
                     "Valor do metro quadrado do terreno. Esse valor pode ser expresso em reais "
                     "ou UFM, de acordo com legislação municipal.");
    AdicionarEntrada("FATOR_LOCALIZACAO",
                     "Fator de localização do imóvel, presente no cadastro imobiliário (BCI).");
    AdicionarEntrada(
        "TOPOGRAFIA",
        "Índice corretivo atribuído ao imóvel de acordo com suas características de relevo do solo.");
    AdicionarEntrada("SITUACAO",
                     "Índice corretivo atribuído ao imóvel correspondente à Situação do Terreno.");
    AdicionarEntrada("PEDOLOGIA", "Índice corretivo atribuído ao imóvel correspondente às características de "
                                  "morfologia e classificação do solo.");
    AdicionarEntrada("FRACAO_IDEAL", SFracaoIdeal);
    AdicionarEntrada("FATOR_GLEBA", "Fator gleba do imóvel, presente no cadastro imobiliário (BCI).");
}

// Loads the location values of the exercise once, like LoadFatores. A location without a row gives
// 0, not the neutral 1 of FatorGleba, so a product with it becomes 0.
double TFormulaIPTU_VVT::FatorLocalizacao() {
    const TImovel& imovel = Imovel();
    if (!FListaFatorLocalizacao) {
        auto list = std::make_unique<std::vector<TLocalizacao>>();
        auto rows = FDAO->CreateCriteria(typeid(TFatorLocalizacaoValor))
                        .Add(Linq().Eq("Data", TValue(ParametrosIPTU().DataExercicio())))
                        .ListObjects();
        for (const auto& r : rows) {
            auto f = r.As<TFatorLocalizacaoValor>();
            TLocalizacao l{f->IdFatorLocalizacao(), {}};
            if (f->ValorFator().HasValue())
                l.Valor = f->ValorFator().Value().ToDouble();
            list->push_back(l);
        }
        FListaFatorLocalizacao = std::move(list);
    }
    for (const auto& l : *FListaFatorLocalizacao) {
        if (l.Id != imovel.IdFatorLocalizacao())
            continue;
        if (l.Valor.IsNull())
            throw EFormulaIPTU("O fator de localização " + std::to_string(l.Id) +
                               " não tem valor no exercício");
        return l.Valor.Value();
    }
    return 0;
}

TFormulaIPTU_VVE::TFormulaIPTU_VVE(IDAOPtr DAO) : TFormulaIPTU(std::move(DAO)) {
    PreencherDicionario();
    RegistrarVariavel("vve");
    RegistrarFuncao("Valor_M2_Edificado", [this] { return ValorFatorItem(Imovel().FatorCaracterizacao()); });
    // Adds the points of seven building items. An item left empty adds 0, but a single item whose
    // row has no value raises, and the formula then answers 0 instead of a partial sum.
    RegistrarFuncao("Categoria", [this] {
        const TImovel& i = Imovel();
        return ValorFatorItem(i.FatorRevestimentoExterno()) + ValorFatorItem(i.FatorPiso()) +
               ValorFatorItem(i.FatorForro()) + ValorFatorItem(i.FatorCobertura()) +
               ValorFatorItem(i.FatorInstalacaoSanitaria()) + ValorFatorItem(i.FatorEstrutura()) +
               ValorFatorItem(i.FatorInstalacaoEletrica());
    });
    RegistrarFuncao("Subtipo", [this] { return Subtipo(); });
    RegistrarFuncao("Conservacao", [this] { return ValorFatorItem(Imovel().FatorEstadoConservacao()); });
}

void TFormulaIPTU_VVE::PreencherDicionario() {
    TFormulaIPTU::PreencherDicionario();
    AdicionarEntrada("VVE", "Variável obrigatória para retornar ao sistema o Valor Venal da Edificação.");
    AdicionarEntrada(
        "VALOR_M2_EDIFICADO",
        "Valor do metro quadrado da área edificada conforme  a caracterização da edificação. Esse valor "
        "pode ser expresso em reais ou UFM, de acordo com legislação municipal.");
    AdicionarEntrada("CATEGORIA",
                     "Soma de pontos das informações da edificação: Revestimento externo, piso, forro, "
                     "cobertura, instalação sanitária, estrutura e instalação elétrica.");
    AdicionarEntrada("SUBTIPO",
                     "Índice corretivo atribuído ao imóvel de acordo com a sua posição e fachada.");
    AdicionarEntrada("CONSERVACAO",
                     "Índice corretivo atribuído ao imóvel construído, conforme seu estado de conservação.");
}

// The nested VVE formula made by ValorEncadeado keeps the default setting and so asks the database
// on each evaluation; only an object on which setSubtiposPorItens was called remembers values.
double TFormulaIPTU_VVE::Subtipo() {
    const TImovel& imovel = Imovel();
    if (!FSubtiposPorItens)
        return TFuncoesCalculoIPTU::getValorSubtipo(imovel, "POS_FAC", ParametrosIPTU().DataExercicio(),
                                                    FDAO->Connection());
    // An empty item is a key of its own, apart from every item id; the exercise is part of the key.
    auto item = [](const Nullable<int>& v) { return v.HasValue() ? std::int64_t(v.Value()) : INT64_MIN; };
    const auto chave = std::make_tuple(Day(ParametrosIPTU().DataExercicio()), item(imovel.FatorPosicao()),
                                       item(imovel.FatorFachada()));
    if (auto it = FSubtipos.find(chave); it != FSubtipos.end())
        return it->second;
    const double valor = TFuncoesCalculoIPTU::getValorSubtipo(
        imovel, "POS_FAC", ParametrosIPTU().DataExercicio(), FDAO->Connection());
    // Stored only after the query has answered; if it raises, the pair stays unknown and is asked
    // again for the next property.
    FSubtipos.emplace(chave, valor);
    return valor;
}

TFormulaIPTU_VVI::TFormulaIPTU_VVI(IDAOPtr DAO) : TFormulaIPTU(std::move(DAO)) {
    PreencherDicionario();
    RegistrarVariavel("vvi");
    // In this kind vvt and vve are functions, while in their own kinds they are the result
    // variables. The nested calculation runs only if the formula text uses the name.
    RegistrarFuncao("vvt", [this] { return ValorEncadeado("vvt"); });
    RegistrarFuncao("vve", [this] { return ValorEncadeado("vve"); });
}

void TFormulaIPTU_VVI::PreencherDicionario() {
    TFormulaIPTU::PreencherDicionario();
    AdicionarEntrada("VVI", "Variável obrigatória para retornar ao sistema o Valor Venal do Imóvel.");
    AdicionarEntrada("VVT", "Valor Venal do Terreno.");
    AdicionarEntrada("VVE", "Valor Venal da Edificação.");
}

// Hides the base method of the same name: called on this class it frees nested formulas and leaves
// the cached results in place. Freeing both takes a call on each class.
void TFormulaIPTU_VVI::LiberarMemoria() {
    GShared.NestedVVT.reset();
    GShared.NestedVVE.reset();
}

TFormulaIPTU_IPTU::TFormulaIPTU_IPTU(IDAOPtr DAO) : TFormulaIPTU(std::move(DAO)) {
    PreencherDicionario();
    RegistrarVariavel("iptu_valor");
    RegistrarFuncao("vvi", [this] { return ValorEncadeado("vvi"); });
    RegistrarFuncao("iptu_aliquota", [this] { return Aliquota(); });
    RegistrarFuncao("Fator_Gleba", [this] { return FatorGleba(); });
}

void TFormulaIPTU_IPTU::PreencherDicionario() {
    TFormulaIPTU::PreencherDicionario();
    AdicionarEntrada("IPTU_VALOR", "Variável obrigatória para retornar ao sistema o valor do Imposto Predial "
                                   "Territorial Urbano (IPTU).");
    AdicionarEntrada("VVI", "Valor Venal do Imóvel.");
    AdicionarEntrada(
        "IPTU_ALIQUOTA",
        "Valor da Alíquota do IPTU de acordo com as configurações feitas nos parâmetros. Essa alíquota "
        "pode ser um valor fixo ou variar de acordo com faixa de VVI e características do imóvel.");
    AdicionarEntrada("FATOR_GLEBA", "Fator gleba do imóvel, presente no cadastro imobiliário (BCI).");
}

// The bands belong to the thread, not to this object. Another IPTU formula still alive on the
// thread finds the pointer null and loads them again.
TFormulaIPTU_IPTU::~TFormulaIPTU_IPTU() {
    LiberarAliquotas();
}

void TFormulaIPTU_IPTU::LiberarMemoria() {
    GShared.NestedVVI.reset();
}

void TFormulaIPTU_IPTU::LiberarAliquotas() {
    GShared.Aliquotas.reset();
}

// The rate type decides the path: "U" takes the rate of the band with the lowest minimum without
// computing VVI, "V" picks the band by VVI alone, "F" by VVI and one factor item of the property.
// Any other type gives 0.
double TFormulaIPTU_IPTU::Aliquota() {
    const TParametroIptu& params = ParametrosIPTU();
    std::int64_t day = Day(params.DataExercicio());
    if (!GShared.Aliquotas || GShared.AliquotasDia != day) {
        auto list = std::make_unique<std::vector<TFaixaAliquota>>();
        auto rows = FDAO->CreateCriteria(typeid(TIptuRegraAliquota))
                        .Add(Linq().Eq("Data", TValue(params.DataExercicio())))
                        .AddOrder("ValorVenalMinimo", true)
                        .ListObjects();
        for (const auto& r : rows) {
            auto a = r.As<TIptuRegraAliquota>();
            list->push_back({a->IdItem(), a->Aliquota().ToDouble(), a->ValorVenalMinimo().ToDouble(),
                             a->ValorVenalMaximo().ToDouble()});
        }
        GShared.Aliquotas = std::move(list);
        GShared.AliquotasDia = day;
    }
    const auto& faixas = *GShared.Aliquotas;
    const std::string& tipo = params.TipoAliquotaIptu();
    if (tipo == "U")
        return faixas.empty() ? 0 : faixas.front().Aliquota;
    if (tipo != "V" && tipo != "F")
        return 0;

    // Stays null for type "V", which switches off the item test in the band loop.
    const Nullable<int>* item = nullptr;
    if (tipo == "F") {
        const TImovel& i = Imovel();
        // Ties each factor code of the parameters to the property getter that holds its item. An
        // unlisted or empty code gives rate 0, so a new code needs a row here.
        static const std::pair<const char*, const Nullable<int>& (TImovel::*)() const> fatores[] = {
            {"FT_OCU", &TImovel::FatorOcupacao},        {"FT_TOP", &TImovel::FatorTopografia},
            {"FT_SIT", &TImovel::FatorSituacaoTerreno}, {"FT_PED", &TImovel::FatorPedologia},
            {"FT_UTI", &TImovel::FatorUtilizacao},      {"FT_PAT", &TImovel::FatorPatrimonio},
            {"FT_USO", &TImovel::FatorUsoImovel},       {"FT_LIM", &TImovel::FatorLimitacao},
        };
        const std::string codigo = params.FatorAliquotaIptu().ValueOrDefault("");
        for (const auto& [code, getter] : fatores)
            if (codigo == code)
                item = &(i.*getter)();
        if (!item)
            return 0;
        if (item->IsNull())
            throw EFormulaIPTU("O imóvel não tem item do fator " + codigo);
    }
    // With bands 0 to 50000 for item 3 = 0.5 and 0 to 50000 for item 4 = 1.0, a property of item 4
    // and VVI 30000 fails the item test of the first and gets 1.0. A VVI of 60000 matches neither
    // and gets 0.
    double vvi = ValorEncadeado("vvi");
    // The list may have been made again by the nested evaluation.
    for (const auto& b : *GShared.Aliquotas) {
        if (!(b.Minimo <= vvi && vvi <= b.Maximo))
            continue;
        if (item && b.IdItem != item->Value())
            continue;
        return b.Aliquota;
    }
    return 0;
}

TFormulaTSU_TCL::TFormulaTSU_TCL(IDAOPtr DAO) : TFormulaIPTU(std::move(DAO)) {
    PreencherDicionario();
    RegistrarVariavel("tcl_valor");
    RegistrarFuncao("Fracao_Ideal", [this] { return FracaoIdeal(); });
    RegistrarFuncao("Area_Total_Edificacao", [this] { return ValueOr0(Imovel().AreaTotalEdificacao()); });
    // The rate comes from the factor row of the property's use item, so a use item without a value
    // in the exercise makes this fee 0. The other three fees take one rate from the parameters for
    // all properties.
    RegistrarFuncao("tcl_aliquota", [this] { return ValorFatorItem(Imovel().FatorUtilizacao()); });
}

void TFormulaTSU_TCL::PreencherDicionario() {
    TFormulaIPTU::PreencherDicionario();
    AdicionarEntrada("TCL_VALOR",
                     "Variável obrigatória para retornar ao sistema o valor da Taxa de Coleta de Lixo.");
    AdicionarEntrada("TCL_ALIQUOTA", "Valor da Alíquota do TCL de acordo com a utilização do terreno.");
    AdicionarEntrada("AREA_TOTAL_EDIFICACAO", "Área total da edificação em metros quadrados.");
    AdicionarEntrada("FRACAO_IDEAL", SFracaoIdeal);
}

// This kind and the two after it have the same shape: the frontage served, the ideal fraction and
// a rate from the parameters. An empty frontage or rate reads as 0, so here a missing setting
// gives a zero factor, not an error.
TFormulaTSU_TCC::TFormulaTSU_TCC(IDAOPtr DAO) : TFormulaIPTU(std::move(DAO)) {
    PreencherDicionario();
    RegistrarVariavel("tcc_valor");
    RegistrarFuncao("TCC_Testada", [this] { return ValueOr0(Imovel().SuCalcamentoTestada()); });
    RegistrarFuncao("Fracao_Ideal", [this] { return FracaoIdeal(); });
    RegistrarFuncao("tcc_aliquota", [this] { return ValueOr0(ParametrosIPTU().ValorTcc()); });
}

void TFormulaTSU_TCC::PreencherDicionario() {
    TFormulaIPTU::PreencherDicionario();
    AdicionarEntrada(
        "TCC_VALOR",
        "Variável obrigatória para retornar ao sistema o valor da Taxa de Conservação de Calçamento.");
    AdicionarEntrada("TCC_TESTADA", "Testada servida por conservação de calçamento.");
    AdicionarEntrada("TCC_ALIQUOTA", "Valor da Alíquota do TCC.");
    AdicionarEntrada("FRACAO_IDEAL", SFracaoIdeal);
}

TFormulaTSU_TIP::TFormulaTSU_TIP(IDAOPtr DAO) : TFormulaIPTU(std::move(DAO)) {
    PreencherDicionario();
    RegistrarVariavel("tip_valor");
    RegistrarFuncao("TIP_Testada", [this] { return ValueOr0(Imovel().SuIluminacaoTestada()); });
    RegistrarFuncao("Fracao_Ideal", [this] { return FracaoIdeal(); });
    RegistrarFuncao("tip_aliquota", [this] { return ValueOr0(ParametrosIPTU().ValorTip()); });
}

void TFormulaTSU_TIP::PreencherDicionario() {
    TFormulaIPTU::PreencherDicionario();
    AdicionarEntrada("TIP_VALOR",
                     "Variável obrigatória para retornar ao sistema o valor da Taxa de Iluminação Pública.");
    AdicionarEntrada("TIP_TESTADA", "Testada servida por iluminação pública.");
    AdicionarEntrada("TIP_ALIQUOTA", "Valor da Alíquota do TIP.");
    AdicionarEntrada("FRACAO_IDEAL", SFracaoIdeal);
}

TFormulaTSU_TLP::TFormulaTSU_TLP(IDAOPtr DAO) : TFormulaIPTU(std::move(DAO)) {
    PreencherDicionario();
    RegistrarVariavel("tlp_valor");
    RegistrarFuncao("TLP_Testada", [this] { return ValueOr0(Imovel().SuLimpezaTestada()); });
    RegistrarFuncao("Fracao_Ideal", [this] { return FracaoIdeal(); });
    RegistrarFuncao("tlp_aliquota", [this] { return ValueOr0(ParametrosIPTU().ValorTlp()); });
}

// The base entries go in first, so a kind could replace one of them by using the same key. The
// entries are help text only; a function becomes callable through RegistrarFuncao, and both lists
// have to be kept in step by hand.
void TFormulaTSU_TLP::PreencherDicionario() {
    TFormulaIPTU::PreencherDicionario();
    AdicionarEntrada("TLP_VALOR",
                     "Variável obrigatória para retornar ao sistema o valor da Taxa de Limpeza Pública.");
    AdicionarEntrada("TLP_TESTADA", "Testada servida por limpeza pública.");
    AdicionarEntrada("TLP_ALIQUOTA", "Valor da Alíquota do TLP.");
    AdicionarEntrada("FRACAO_IDEAL", SFracaoIdeal);
}

} // namespace Zuv::Iptu
