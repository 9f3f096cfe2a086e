// The IPTU formula engine: one script formula of a fiscal year (VVT, VVE, VVI, IPTU and the four fees),
// checked, evaluated for one property, with the record of the values it used.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include "Platform.Orm.Mapping.h"
#include "Platform.Script.Interpreter.h"
#include "Vantrel.Persistence.Interfaces.h"

namespace Zuv::Model {
class TImovel;
class TParametroIptu;
} // namespace Zuv::Model

namespace Zuv::Iptu {

using IDAOPtr = std::shared_ptr<Vantrel::Persistence::IDAO<>>;
using Platform::Orm::Nullable;

// A formula's own failure while it runs (a null value where one is required, no property to read): like the
// interpreter's run-time errors, it makes the evaluation answer 0.
ZUV_DECLARE_EXCEPTION(EFormulaIPTU, Platform::Script::EScriptRuntimeError)

inline constexpr const char* SFormulaTipoNaoReconhecido =
    "[TFormulaIPTU.FormulaFactory] O tipo especificado não é reconhecido!";

// Not reference-counted: the caller owns the object. Used by the thread that created it only.
class TFormulaIPTU {
public:
    // "vvt", "vve", "vvi", "iptu", "tcl", "tcc", "tip", "tlp" in any case; any other text raises
    // SFormulaTipoNaoReconhecido. Without a DAO the formula works on the calling thread's connection.
    static std::unique_ptr<TFormulaIPTU> FormulaFactory(const std::string& tipo, IDAOPtr DAO = nullptr);
    virtual ~TFormulaIPTU();
    TFormulaIPTU(const TFormulaIPTU&) = delete;
    TFormulaIPTU& operator=(const TFormulaIPTU&) = delete;

    // Must be called before the first evaluation; the parameters are not owned.
    void setParametros(std::shared_ptr<Zuv::Model::TParametroIptu> Value);
    const std::shared_ptr<Zuv::Model::TParametroIptu>& Parametros() const { return FParametrosIPTU; }
    // Sets the text and compiles it; an empty text is "begin end.", a text without "end." is wrapped in
    // "begin " .. " end.". Callers check the result with Validar.
    void SetFormula(const std::string& text);
    const std::string& Formula() const { return FFormula; }
    const std::string& Variavel() const { return FVariavel; }
    // The interpreter's message of the last compilation.
    const std::string& ErrorMsg() const;
    bool Validar();

    // 0 when no property has the id.
    double Calcular(int id_imovel);
    // The formula's own errors (and a Null result) answer 0; errors of data access reach the caller.
    double Calcular(const std::shared_ptr<Zuv::Model::TImovel>& imovel);
    // "name = value" + CR for every item of the script with a value, ascending by name.
    std::string VariaveisEValores();
    const std::map<std::string, std::string>& getDicionario() const { return FDicionario; }
    // Fills the help entries: the four of every formula, then a kind's own (each kind calls the base first).
    // Each kind's constructor fills them; filling them again changes nothing.
    virtual void PreencherDicionario();

    // Frees the result cache of VVT, VVE and VVI.
    static void LiberarMemoria();

protected:
    explicit TFormulaIPTU(IDAOPtr DAO);

    void RegistrarFuncao(const std::string& name, std::function<double()> fn);
    // Registers the result variable (real, initial 0) and keeps its name.
    void RegistrarVariavel(const std::string& name);
    void AdicionarEntrada(const std::string& key, const std::string& text) { FDicionario[key] = text; }

    // What the registered functions read; each raises EFormulaIPTU when it has nothing to read.
    const Zuv::Model::TImovel& Imovel() const;
    const Zuv::Model::TParametroIptu& ParametrosIPTU() const;
    const std::shared_ptr<Zuv::Model::TImovel>& ImovelAtual() const { return FImovel; }
    // The factor item value of an item: 0 for a null item or one without a row; a row without value raises.
    double ValorFatorItem(const Nullable<int>& id_item);
    double FatorGleba();
    double FracaoIdeal();
    double ValorUFM();
    // The VVT, VVE or VVI value of the current property: from the result cache, else from the nested formula.
    double ValorEncadeado(const std::string& tipo);
    void LiberarListaFatorGleba();

    IDAOPtr FDAO;

private:
    struct TFatorLinha {
        int Id;
        Nullable<double> Valor;
    };
    struct TFaixaGleba {
        double Minimo, Maximo, Valor;
    };

    void LoadFatores();

    double FValorUFM = -1;
    Platform::Script::TScript fsScript;
    std::shared_ptr<Zuv::Model::TParametroIptu> FParametrosIPTU;
    std::shared_ptr<Zuv::Model::TImovel> FImovel;
    std::string FVariavel;
    std::string FFormula;
    std::map<std::string, std::string> FDicionario;
    std::unique_ptr<std::vector<TFatorLinha>> FListaFator;
    std::unique_ptr<std::vector<TFaixaGleba>> FListaFatorGleba;
    std::unique_ptr<std::vector<Platform::Script::TScriptItem>> FItens; // the script's names, listed once
};

class TFormulaIPTU_VVT : public TFormulaIPTU {
public:
    explicit TFormulaIPTU_VVT(IDAOPtr DAO);
    void PreencherDicionario() override;

private:
    double FatorLocalizacao();
    struct TLocalizacao {
        int Id;
        Nullable<double> Valor;
    };
    std::unique_ptr<std::vector<TLocalizacao>> FListaFatorLocalizacao;
};

class TFormulaIPTU_VVE : public TFormulaIPTU {
public:
    explicit TFormulaIPTU_VVE(IDAOPtr DAO);
    void PreencherDicionario() override;
    // A processing run reads a property just before it computes it, so the subtype value, which depends only
    // on the property's position and facade items, is asked of the database once per pair of items for the
    // run. Off by default: a formula evaluated for a property held in memory asks the stored row each time.
    void setSubtiposPorItens(bool AValue) { FSubtiposPorItens = AValue; }

private:
    double Subtipo();
    bool FSubtiposPorItens = false;
    std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t>, double> FSubtipos;
};

class TFormulaIPTU_VVI : public TFormulaIPTU {
public:
    explicit TFormulaIPTU_VVI(IDAOPtr DAO);
    void PreencherDicionario() override;
    // Frees the nested VVT and VVE formulas.
    static void LiberarMemoria();
};

class TFormulaIPTU_IPTU : public TFormulaIPTU {
public:
    explicit TFormulaIPTU_IPTU(IDAOPtr DAO);
    void PreencherDicionario() override;
    // Also frees the rate-band list.
    ~TFormulaIPTU_IPTU() override;
    // Frees the nested VVI formula.
    static void LiberarMemoria();
    static void LiberarAliquotas();
    void LiberarFatorGleba() { LiberarListaFatorGleba(); }

private:
    double Aliquota();
};

class TFormulaTSU_TCL : public TFormulaIPTU {
public:
    explicit TFormulaTSU_TCL(IDAOPtr DAO);
    void PreencherDicionario() override;
};

class TFormulaTSU_TCC : public TFormulaIPTU {
public:
    explicit TFormulaTSU_TCC(IDAOPtr DAO);
    void PreencherDicionario() override;
};

class TFormulaTSU_TIP : public TFormulaIPTU {
public:
    explicit TFormulaTSU_TIP(IDAOPtr DAO);
    void PreencherDicionario() override;
};

class TFormulaTSU_TLP : public TFormulaIPTU {
public:
    explicit TFormulaTSU_TLP(IDAOPtr DAO);
    void PreencherDicionario() override;
};

} // namespace Zuv::Iptu
