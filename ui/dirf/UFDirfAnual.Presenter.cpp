// The rules of the DIRF export screen without Qt: checks, stored settings, totals and the file offered.
#include "UFDirfAnual.Presenter.h"

#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Files.h"
#include "UDialogUtils.h"
#include "UDirf.h"
#include "app/UFuncoes.h"
#include "UStringUtils.h"
#include "uGlobalConfig.h"
#include "uInstalacaoLocal.h"

namespace Zuv::Ui::Dirf {

using Vantrel::Core::TMsgDlgType;
using Zuv::App::TDialogUtils;
using Zuv::App::TFuncoes;

// The inner query sums the issued invoices of one taker by provider and month; "group by 2" is its
// second column, the month, and coalesce lets a null amount count as zero. The outer filter works
// on single months, so with :somente_com_ir = 1 a provider keeps only the months that had tax
// withheld, while 0 makes "0 = 0" true and lets the rest through. The order matters: Gerar starts
// a new beneficiary whenever the id changes, so a provider's months must stay together, even when
// two providers share a cpf_cnpj.
const char* const TDirfAnualPresenter::SqlDirf = R"(select
  c.id_contribuinte, c.nome, c.tipo, c.cpf_cnpj,
  r.mes,
  case r.mes
    when 01 then '01-Janeiro'
    when 02 then '02-Fevereiro'
    when 03 then '03-Março'
    when 04 then '04-Abril'
    when 05 then '05-Maio'
    when 06 then '06-Junho'
    when 07 then '07-Julho'
    when 08 then '08-Agosto'
    when 09 then '09-Setembro'
    when 10 then '10-Outubro'
    when 11 then '11-Novembro'
    when 12 then '12-Dezembro'
  end as mes_descricao,
  r.total_rendimentos, r.total_inss, r.total_ir
from
  tb_contribuinte c
  inner join 
  (
    select
      id_prestador,
      extract(month from data_lancamento) as mes,
      sum(coalesce(valor_total,0)) as total_rendimentos,
      sum(coalesce(inss_valor,0)) as total_inss,
      sum(coalesce(ir_valor,0)) as total_ir
    from
      tb_nota_fiscal n
      inner join tb_contribuinte c on (c.id_contribuinte = n.id_prestador)
      inner join tb_tomador t on (t.id_tomador = n.id_tomador)
    where
      n.STATUS = 'E' and t.ORGAO_PUBLICO = 'S' and t.id_tomador = :id_tomador
      and
      extract(year from data_lancamento) = :ano
    group by n.id_prestador, 2
  ) r on (r.id_prestador = c.id_contribuinte)
where
  r.total_rendimentos > 0
  and
  ((r.total_ir > 0) or (0 = :somente_com_ir))
order by c.cpf_cnpj asc, c.id_contribuinte asc)";

namespace {

// One row of the monthly totals.
struct RLinhaDirf {
    int IdContribuinte = 0;
    std::string Nome, Tipo, CpfCnpj;
    int Mes = 0;
    Platform::Rtl::TDecimal Rendimentos, Inss, Ir;
};

// Ends the running state however the export leaves.
class TExportacaoEmCurso {
public:
    // The flag goes up before the view is touched, so an Exportar call arriving from inside the
    // view is already turned away.
    TExportacaoEmCurso(bool& AExportando, IDirfAnualView& AView) : FExportando(AExportando), FView(AView) {
        FExportando = true;
        FView.Habilitar(false);
    }
    // Runs on early returns and during exception unwinding alike. The flag falls last, so a press
    // handled while the controls are being enabled still finds the export running.
    ~TExportacaoEmCurso() {
        FView.Progresso(false, 0, 0);
        FView.Habilitar(true);
        FExportando = false;
    }
    // A copy would end the running state a second time, possibly while the export is still going.
    TExportacaoEmCurso(const TExportacaoEmCurso&) = delete;
    TExportacaoEmCurso& operator=(const TExportacaoEmCurso&) = delete;

private:
    bool& FExportando;
    IDirfAnualView& FView;
};

// The beneficiary of a row: a new one at the end of its block (made on first use) when the provider changed.
template <class B>
B& BeneficiarioDaLinha(std::unique_ptr<Zuv::Dirf::TDirfCodigoReceita>& ABloco, const char* ACodigo,
                       std::vector<std::unique_ptr<B>> Zuv::Dirf::TDirfCodigoReceita::*ALista, B*& AAtual,
                       bool ANovo, const RLinhaDirf& ALinha) {
    // Rows of provider 7, 7 and 9 give new, same, new, hence two beneficiaries. The null test
    // covers a first row whose id happens to equal the caller's starting value, where ANovo would
    // be false with nothing to return.
    if (ANovo || !AAtual) {
        if (!ABloco)
            ABloco = std::make_unique<Zuv::Dirf::TDirfCodigoReceita>(ACodigo);
        auto& lista = (*ABloco).*ALista;
        lista.push_back(std::make_unique<B>(ALinha.CpfCnpj, ALinha.Nome));
        // The list owns the object on the heap, so this plain pointer stays valid when later rows
        // make the vector grow or the block is moved.
        AAtual = lista.back().get();
    }
    return *AAtual;
}

// Nine digits at most keep the value within an int: 999999999 fits below 2147483647, whereas ten
// digits could make the std::stoi in Gerar throw. Signs, letters and inner blanks are refused as
// well.
bool SomenteDigitos(const std::string& ATexto) {
    return !ATexto.empty() && ATexto.size() <= 9 && TFuncoes::temSomenteNumeros(ATexto);
}

} // namespace

// The settings start as a fresh object so that UsuarioConf() has something to refer to before
// Criar runs. The view is kept by reference and must outlive the presenter.
TDirfAnualPresenter::TDirfAnualPresenter(IDirfAnualView& AView, RDirfAmbiente AAmbiente)
    : FView(AView), FAmbiente(std::move(AAmbiente)),
      FUsuarioConf(std::make_unique<Zuv::App::TUsuarioConfJson>()) {
    // Calling an empty std::function throws, so both functions get a default here and the export
    // can call them without testing.
    if (!FAmbiente.VerificarPermissao)
        FAmbiente.VerificarPermissao = [](const std::string& AId) {
            Zuv::App::GlobalAccessControl()->VerificarPermissao(AId);
        };
    if (!FAmbiente.DataHoraServidor)
        FAmbiente.DataHoraServidor = [conexao = FAmbiente.Conexao] {
            return TFuncoes::getDataHoraCliente(conexao);
        };
    if (FAmbiente.PastaSaida.empty())
        FAmbiente.PastaSaida = Zuv::App::TInstalacaoLocal::PastaDados() + "dirf/";
}

TDirfAnualPresenter::~TDirfAnualPresenter() = default;

void TDirfAnualPresenter::Criar() {
    // The previous settings object is destroyed here, so a reference taken earlier from
    // UsuarioConf() must not be used afterwards.
    FUsuarioConf = Zuv::App::TUsuarioConfManager::Carregar(FAmbiente.Usuario, FAmbiente.Conexao);
}

std::vector<std::string> TDirfAnualPresenter::Anos() {
    std::vector<std::string> anos;
    const auto& leiautes = Zuv::Dirf::DirfLeiautes();
    // Walking backwards gives the newest year first only as long as the layout table is in
    // ascending order of year.
    for (auto it = leiautes.rbegin(); it != leiautes.rend(); ++it)
        anos.push_back(std::to_string(it->AnoReferencia));
    return anos;
}

std::string TDirfAnualPresenter::NomeArquivo(const std::string& AAnoReferencia,
                                             Platform::Rtl::TDateTime ADataHora) {
    // In this format "nn" stands for the minutes, because "mm" is already the month.
    return "dirf" + AAnoReferencia + "_" + Platform::Rtl::FormatDateTime("yyyymmdd_hhnnss", ADataHora) +
           ".txt";
}

// Stops at the first failure, so the user sees one message at a time, in the order of the checks.
bool TDirfAnualPresenter::Validar(const RDirfEntrada& AEntrada) {
    // Returns false itself, which lets each check refuse with a single return statement.
    auto recusar = [this](TCampoDirf ACampo, const char* AMensagem, TMsgDlgType ATipo) {
        TDialogUtils::ShowMessage(AMensagem, ATipo);
        FView.Foco(ACampo);
        return false;
    };
    const std::string tomador = Platform::Rtl::Trim(AEntrada.Tomador);
    if (tomador.empty() || !SomenteDigitos(tomador))
        return recusar(TCampoDirf::Tomador, "Escolha o declarante!", TMsgDlgType::mtWarning);
    if (AEntrada.ResponsavelCpf.empty())
        return recusar(TCampoDirf::ResponsavelCpf, "Preencha o CPF!", TMsgDlgType::mtWarning);
    if (!TFuncoes::ValidaCPF(AEntrada.ResponsavelCpf))
        return recusar(TCampoDirf::ResponsavelCpf, "CPF inválido!", TMsgDlgType::mtError);
    if (AEntrada.ResponsavelNome.empty())
        return recusar(TCampoDirf::ResponsavelNome, "Preencha o nome!", TMsgDlgType::mtWarning);
    if (AEntrada.ResponsavelDdd.empty())
        return recusar(TCampoDirf::ResponsavelDdd, "Preencha o DDD!", TMsgDlgType::mtWarning);
    if (AEntrada.ResponsavelTelefone.empty())
        return recusar(TCampoDirf::ResponsavelTelefone, "Preencha o telefone!", TMsgDlgType::mtWarning);
    return true;
}

// Only the Dirf section changes, but the whole settings object is saved. Criar therefore has to
// run first; otherwise the constructor's fresh object would be written in place of the user's
// stored settings.
void TDirfAnualPresenter::GuardarConfiguracao(const RDirfEntrada& AEntrada) {
    auto& dirf = FUsuarioConf->Dirf;
    dirf.AnoReferencia = std::atoi(AEntrada.AnoReferencia.c_str());
    // The mask's literals are dropped before storing, and Gerar strips them again because it works
    // from the screen's values, not from these.
    dirf.ResponsavelCPF = TFuncoes::getSomenteNumeros(AEntrada.ResponsavelCpf);
    dirf.ResponsavelNome = AEntrada.ResponsavelNome;
    dirf.ResponsavelDDD = TFuncoes::getSomenteNumeros(AEntrada.ResponsavelDdd);
    dirf.ResponsavelTelefone = TFuncoes::getSomenteNumeros(AEntrada.ResponsavelTelefone);
    Zuv::App::TUsuarioConfManager::Salvar(FAmbiente.Usuario, *FUsuarioConf, FAmbiente.Conexao);
}

bool TDirfAnualPresenter::Exportar(const RDirfEntrada& AEntrada) {
    if (FExportando)
        return false;
    // The checks first: a failed one puts the focus on a control, which must be enabled to take it.
    if (!Validar(AEntrada))
        return false;
    // Created before the settings are saved, so an exception from the save, the permission check
    // or the database still gives the controls back.
    TExportacaoEmCurso emCurso(FExportando, FView);
    GuardarConfiguracao(AEntrada);
    // The check returns nothing, so a refusal can stop the export only by throwing; a function
    // supplied through RDirfAmbiente has to do the same.
    FAmbiente.VerificarPermissao(Permissao);
    return Gerar(AEntrada);
}

bool TDirfAnualPresenter::Gerar(const RDirfEntrada& AEntrada) {
    const int anoReferencia = std::atoi(AEntrada.AnoReferencia.c_str());
    auto conexao = FAmbiente.Conexao ? FAmbiente.Conexao : Zuv::App::GlobalConfig().DBConnection();
    auto query = conexao->CreateQuery();
    query->SetSQLText(SqlDirf);
    // The declaration covers the year before its reference year: 2025 selects the invoices of
    // 2024.
    query->ParamByName("ANO").SetValue(Platform::Rtl::TValue(anoReferencia - 1));
    // Relies on Validar having accepted the same trimmed text; std::stoi throws on text without a
    // number.
    query->ParamByName("ID_TOMADOR")
        .SetValue(Platform::Rtl::TValue(std::stoi(Platform::Rtl::Trim(AEntrada.Tomador))));
    query->ParamByName("SOMENTE_COM_IR")
        .SetValue(Platform::Rtl::TValue(AEntrada.SomenteComImpostoRetido ? 1 : 0));
    query->Open();
    std::vector<RLinhaDirf> linhas;
    // All rows are copied before the query closes, which also gives the row count the progress
    // panel needs as its maximum.
    for (query->First(); !query->Eof(); query->Next()) {
        RLinhaDirf l;
        l.IdContribuinte = query->FieldByName("ID_CONTRIBUINTE").AsInteger();
        l.Nome = query->FieldByName("NOME").AsString();
        // Trimmed because the type is later compared with exactly "F"; a padded value would send a
        // person to the companies.
        l.Tipo = Platform::Rtl::Trim(query->FieldByName("TIPO").AsString());
        l.CpfCnpj = Platform::Rtl::Trim(query->FieldByName("CPF_CNPJ").AsString());
        l.Mes = query->FieldByName("MES").AsInteger();
        l.Rendimentos = query->FieldByName("TOTAL_RENDIMENTOS").AsDecimal();
        l.Inss = query->FieldByName("TOTAL_INSS").AsDecimal();
        l.Ir = query->FieldByName("TOTAL_IR").AsDecimal();
        linhas.push_back(std::move(l));
    }
    query->Close();
    if (linhas.empty()) {
        TDialogUtils::ShowMessage("Não há lançamentos para o ano referência selecionado!",
                                  TMsgDlgType::mtInformation);
        return false;
    }
    // A year without a layout ends here with no message, before a declaration is built for it.
    if (!Zuv::Dirf::DirfLeiaute(anoReferencia))
        return false;

    using namespace Zuv::Dirf;
    FView.Progresso(true, static_cast<int>(linhas.size()), 0);
    TDirfPj dirf(anoReferencia, &Zuv::App::TStringUtils::RemoveAccentedChars);
    const std::string cpf = TFuncoes::getSomenteNumeros(AEntrada.ResponsavelCpf);
    dirf.Responsavel = std::make_unique<TDirfResponsavel>(
        cpf, AEntrada.ResponsavelNome, TFuncoes::getSomenteNumeros(AEntrada.ResponsavelDdd),
        TFuncoes::getSomenteNumeros(AEntrada.ResponsavelTelefone));
    dirf.DeclarantePj = std::make_unique<TDirfDeclarantePj>(TFuncoes::getSomenteNumeros(AEntrada.TomadorCnpj),
                                                            AEntrada.TomadorNome, cpf);
    // Each block stays null until its first beneficiary appears, so a declaration with companies
    // only carries no block for persons.
    std::unique_ptr<TDirfCodigoReceita> pessoas, empresas;
    TDirfBeneficiarioPf* pessoaAtual = nullptr;
    TDirfBeneficiarioPj* empresaAtual = nullptr;
    int anterior = -1;
    int posicao = 0;
    for (const auto& l : linhas) {
        FView.Progresso(true, static_cast<int>(linhas.size()), ++posicao);
        // One comparison serves both kinds of beneficiary, since the rows of a provider are
        // consecutive and share one type.
        const bool novo = l.IdContribuinte != anterior;
        anterior = l.IdContribuinte;
        // Any type other than "F", an empty one included, is treated as a company.
        if (l.Tipo == "F") {
            auto& pessoa = BeneficiarioDaLinha(pessoas, TDirfCodigoReceita::PessoaFisica,
                                               &TDirfCodigoReceita::BeneficiariosPf, pessoaAtual, novo, l);
            // The query yields one row per provider and month, so each month is added once to a
            // beneficiary. Months that the filter removed are simply not added.
            AdicionarMes(pessoa.RTRT, l.Mes, l.Rendimentos);
            AdicionarMes(pessoa.RTPO, l.Mes, l.Inss);
            AdicionarMes(pessoa.RTIRF, l.Mes, l.Ir);
        } else {
            // A company's social security is not declared.
            auto& empresa = BeneficiarioDaLinha(empresas, TDirfCodigoReceita::PessoaJuridica,
                                                &TDirfCodigoReceita::BeneficiariosPj, empresaAtual, novo, l);
            AdicionarMes(empresa.RTRT, l.Mes, l.Rendimentos);
            AdicionarMes(empresa.RTIRF, l.Mes, l.Ir);
        }
    }
    // Persons go in before companies, whatever order the rows came in. Ownership of each block
    // passes to the declarant.
    if (pessoas)
        dirf.DeclarantePj->Receitas.push_back(std::move(pessoas));
    if (empresas)
        dirf.DeclarantePj->Receitas.push_back(std::move(empresas));
    // The lines before the dialog: an amount the layout cannot hold stops the export before a file is chosen.
    const std::string texto = TextoArquivo(dirf.getLinhaRegistro());
    FView.Progresso(false, 0, 0);

    Platform::Rtl::ForceDirectories(FAmbiente.PastaSaida);
    // The server's time is read just before the dialog opens, so the proposed name carries that
    // moment and not the start of the export.
    const auto caminho = FView.EscolherArquivo(
        FAmbiente.PastaSaida, NomeArquivo(AEntrada.AnoReferencia, FAmbiente.DataHoraServidor()));
    // Cancelling writes no file, yet the settings stored by Exportar remain.
    if (!caminho)
        return false;
    // Only a failed write becomes a message here; errors from the earlier steps leave as
    // exceptions.
    try {
        Platform::Rtl::WriteFileBytes(*caminho, texto);
    } catch (const std::exception& e) {
        TDialogUtils::ShowMessage(std::string("Erro ao salvar arquivo!\r") + e.what(), TMsgDlgType::mtError);
        return false;
    }
    TDialogUtils::ShowMessage("Arquivo gerado com sucesso!\rCaminho: " + *caminho,
                              TMsgDlgType::mtInformation);
    return true;
}

} // namespace Zuv::Ui::Dirf
