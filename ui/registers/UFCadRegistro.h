// The generic register form: a TFVantrelUIBaseCadastro whose grid, edit controls, lookups and rules come from
// a descriptor (Zuv.Ui.Registers.Descritor). Each small register is this form under its own class name
// (UFCadRegistro.Telas.h), so the form manager and the lookups open it by that name.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include "UFCadRegistro.Presenter.h"
#include "Vantrel.UI.CamposDaTela.h"
#include "Vantrel.UI.Base.Cadastro.h"

class QLabel;
class QTabWidget;

namespace Zuv::Ui::Registers {

class TFCadRegistro : public TFVantrelUIBaseCadastro, public ICadRegistroView {
    Q_OBJECT
public:
    TFCadRegistro(const std::string& AClasse, QWidget* AParent = nullptr,
                  std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection = nullptr);
    using TConexao = std::function<std::shared_ptr<Platform::Db::IDBConnection>()>;
    ~TFCadRegistro() override;

    TCadRegistroPresenter& Regras() { return *FRegras; }
    // A field's control and its caption (null for an unknown name).
    QWidget* Controle(const std::string& ACampo) const;
    QLabel* Rotulo(const std::string& ACampo) const;
    QLabel* RotuloLookup(const std::string& ACampo) const;
    // The same for a register whose fields are ids (Zuv.Ui.Registers.Campos).
    template <class TCampo>
    requires std::is_enum_v<TCampo> QWidget* Controle(TCampo ACampo) const {
        return Controle(std::string(Zuv::Ui::NomeDoCampo(ACampo)));
    }
    template <class TCampo>
    requires std::is_enum_v<TCampo> QLabel* RotuloLookup(TCampo ACampo) const {
        return RotuloLookup(std::string(Zuv::Ui::NomeDoCampo(ACampo)));
    }
    QTabWidget* Notebook(const std::string& ANome) const;
    // A field's control as the kind a screen's own code works it as; a field missing from the descriptor or
    // made as another kind of control fails as the screen is built (Platform::Rtl::Exception).
    template <class T> T* ControleDoTipo(const std::string& ACampo) const {
        if (auto* c = qobject_cast<T*>(Controle(ACampo)))
            return c;
        ControleDeOutroTipo(ACampo);
    }
    template <class T, class TCampo>
    requires std::is_enum_v<TCampo> T* ControleDoTipo(TCampo ACampo) const {
        return ControleDoTipo<T>(std::string(Zuv::Ui::NomeDoCampo(ACampo)));
    }

    // The street and district registers' public fields.
    std::string& ibge_cidade() { return FRegras->ibge_cidade; }
    bool& iniciar_com_filtro() { return FRegras->iniciar_com_filtro; }

    // ICadastroView
    void PreencherObjeto() override;
    void PreencherCampos() override;
    bool ValidarAntesDeSalvar() override;
    void DepoisDeNovo() override;
    void DepoisDeEditar() override;
    std::string NomeClasse() const override { return FRegras->Descritor().Classe; }

    // ICadRegistroView
    std::string Texto(const std::string& ACampo) const override;
    void DefinirTexto(const std::string& ACampo, const std::string& ATexto) override;
    std::string TextoDoRotulo(const std::string& ACampo) const override;
    void DefinirRotulo(const std::string& ACampo, const std::string& ATexto) override;
    void DefinirObrigatorio(const std::string& ACampo, bool AObrigatorio) override;
    void Habilitar(const std::string& ACampo, bool AHabilitado) override;
    void Focar(const std::string& ACampo) override;
    void MostrarPagina(const std::string& ANotebook, int APagina) override;
    void DefinirMascara(const std::string& ACampo, const std::string& AMascara) override;
    bool FocoNoCancelar() const override;
    void Informar(const std::string& AMensagem) override;
    void Avisar(const std::string& AMensagem) override;
    void Errar(const std::string& AMensagem) override;

protected:
    void showEvent(QShowEvent* AEvent) override;
    // A field's control taking the focus runs the rules' step for it.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CriarCampos();
    void CriarColunas();
    void VincularLookups();
    const Platform::Orm::TMappingExplorer& Explorer();
    std::unique_ptr<TCadRegistroPresenter> FRegras;
    [[noreturn]] void ControleDeOutroTipo(const std::string& ACampo) const;
    std::map<std::string, QWidget*> FControles;
    std::map<QObject*, std::string> FNomes;
    std::map<std::string, QLabel*> FRotulos, FRotulosLookup;
    std::map<std::string, QTabWidget*> FNotebooks;
    std::function<std::shared_ptr<Platform::Db::IDBConnection>()> FConexao;
    bool FPreparado = false;
};

// The register screens, one class each, named as the main window and the lookups know them.
#define ZUV_TELA_CADASTRO(F, E)                                                                              \
    class F : public TFCadRegistro {                                                                         \
    public:                                                                                                  \
        explicit F(QWidget* AParent = nullptr,                                                               \
                   std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection = nullptr)      \
            : TFCadRegistro(#F, AParent, std::move(AConnection)) {}                                          \
    };
#include "Zuv.Ui.Registers.Telas.inc"
#undef ZUV_TELA_CADASTRO

} // namespace Zuv::Ui::Registers
