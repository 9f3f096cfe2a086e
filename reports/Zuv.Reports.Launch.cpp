// The launch sequence of the reports.
#include "Zuv.Reports.Launch.h"

#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Report.Export.h"
#include "Platform.Report.Show.h"
#include "Platform.Report.Template.h"
#include "Platform.Rtl.Text.h"
#include "UDMDocumentos.h"
#include "app/UFuncoes.h"
#include "uGlobalConfig.h"
#include "Zuv.Reports.Catalog.h"

namespace Zuv::Reports {

// Collects the settings of one report launch through chained setters and carries them out in
// Executar. The setters only store values; permission checks, data access and output begin with
// Executar. It looks up the definition in TReportCatalog, builds a fresh template, then fills in
// data, logos and variables before preparing and delivering the report. The order matters, since
// each step works on the template as the earlier ones left it. The title functions at the end
// build document titles from a small query.
TReportLaunch::TReportLaunch(std::string ARelatorio) : FRelatorio(std::move(ARelatorio)) {}

TReportLaunch& TReportLaunch::Permissao(std::string AChave) {
    FPermissao = std::move(AChave);
    return *this;
}

TReportLaunch& TReportLaunch::Argumento(std::string ANome, TValue AValor) {
    // Names are not checked for duplicates; TReportData::Argumento returns the first entry of a
    // repeated name.
    FArgumentos.emplace_back(std::move(ANome), std::move(AValor));
    return *this;
}

TReportLaunch& TReportLaunch::Lista(std::string ANome, std::vector<std::string> AValores) {
    FListas.emplace_back(std::move(ANome), std::move(AValores));
    return *this;
}

TReportLaunch& TReportLaunch::Logomarcas(int AQuantas) {
    // The count is clamped: 0 or less adds no logo, and 3 still adds just "logomarca1" and
    // "logomarca2".
    for (int i = 1; i <= AQuantas && i <= 2; ++i)
        FLogos.emplace_back("logomarca" + std::to_string(i), i);
    return *this;
}

TReportLaunch& TReportLaunch::Logomarca(std::string AImagem, int AQual) {
    FLogos.emplace_back(std::move(AImagem), AQual);
    return *this;
}

TReportLaunch& TReportLaunch::Variavel(std::string ANome, TValue AValor) {
    FVariaveis.emplace_back(std::move(ANome), std::move(AValor));
    return *this;
}

TReportLaunch& TReportLaunch::Preencher(std::function<void(Platform::Report::TReport&)> APreencher) {
    // One filler is held, so a second call replaces the first.
    FPreencher = std::move(APreencher);
    return *this;
}

TReportLaunch& TReportLaunch::Saida(Zuv::Model::TDocumentOutput ASaida) {
    FSaida = std::move(ASaida);
    return *this;
}

TReportLaunch& TReportLaunch::Conexao(std::shared_ptr<Platform::Db::IDBConnection> AConexao) {
    FConexao = std::move(AConexao);
    return *this;
}

TReportLaunch& TReportLaunch::Titulo(std::string ATitulo) {
    FTitulo = std::move(ATitulo);
    return *this;
}

Platform::Report::TPreparedReportPtr TReportLaunch::Executar() {
    // The check comes before the catalogue lookup, so a user without the permission gets the
    // permission error even when the report is not registered. An empty key skips the check.
    if (!FPermissao.empty())
        Zuv::App::GlobalAccessControl()->VerificarPermissao(FPermissao);
    const auto definition = TReportCatalog::Find(FRelatorio);
    if (!definition)
        throw Platform::Report::EReportError("O relatório " + FRelatorio + " não está disponível");
    // Held in a local for the whole run, because the data step keeps only a reference to the
    // connection.
    const std::shared_ptr<Platform::Db::IDBConnection> connection =
        FConexao ? FConexao : Zuv::App::GlobalDBConnection();

    std::unique_ptr<Platform::Report::TReport> report = definition->Template();
    // Added before the data step so that "frParametros" is already in the report when that step
    // runs.
    report->AddDataSet(TdmDocumentos::qParametros(*connection));
    if (definition->Data) {
        // This object holds references to the launcher's vectors and to the template, so a data
        // step must not keep it beyond its call.
        TReportData data(*connection, *report, FArgumentos, FListas);
        definition->Data(data);
    }

    for (const auto& [picture, which] : FLogos) {
        Platform::Report::TReportItem& item = report->Item(picture);
        // Emptied first so that a picture left in the template's design does not print when no
        // logo is stored.
        item.ClearPicture();
        auto& config = Zuv::App::GlobalConfig();
        // Any number other than 2 selects the first logo.
        const std::shared_ptr<Zuv::App::TJPEGImage> logo =
            which == 2 ? config.Logomarca2() : config.Logomarca1();
        if (logo)
            item.LoadPicture(logo->Data);
    }

    for (const auto& [name, value] : FVariaveis)
        report->SetVariable(name, value);
    const auto user = Zuv::App::GlobalUsuarioLogado();
    // With no user logged in, the variable becomes an empty string rather than keeping whatever
    // was set before.
    report->SetVariable("usuario", TValue(user ? user->getUsuario() : std::string()));
    report->SetVariable("data_hora_atual", TValue(Zuv::App::TFuncoes::getDataHoraCliente(connection)));

    // Runs last before Prepare, so the filler sees the data, logos and variables in place and its
    // changes still reach the prepared pages.
    if (FPreencher)
        FPreencher(*report);
    if (!FTitulo.empty())
        report->PreviewOptions.Title = FTitulo;
    Platform::Report::TPreparedReportPtr prepared = report->Prepare();
    if (FSaida.Kind == Zuv::Model::TDocumentOutput::TKind::PdfFile)
        Platform::Report::ExportPdf(*prepared, FSaida.PdfPath);
    else
        Platform::Report::ShowReport(prepared);
    return prepared;
}

// ASql must take the parameter ":id" and return the number as its first column and the name as its
// second; only the first row is read.
std::string TituloDocumento(const char* ATipo, const char* ASql, int AId) {
    // The key serves as the number until the query gives a better one. For key 7, a first column
    // of " 0012 " gives "nº 0012", while a null or blank one leaves "nº 7".
    std::string numero = std::to_string(AId), nome;
    try {
        auto query = Zuv::App::GlobalDBConnection()->CreateQuery();
        query->SetSQLText(ASql);
        query->Params().ParamByName("id").SetValue(TValue(AId));
        query->Open();
        if (!query->Eof()) {
            if (!query->Fields()[0].IsNull() && !Platform::Rtl::Trim(query->Fields()[0].AsString()).empty())
                numero = Platform::Rtl::Trim(query->Fields()[0].AsString());
            if (!query->Fields()[1].IsNull())
                nome = query->Fields()[1].AsString();
        }
        query->Close();
    } catch (const std::exception&) {
        // The title is a convenience: the document prints under its kind and key.
    }
    std::string titulo = std::string(ATipo) + " nº " + numero;
    nome = Platform::Rtl::Trim(nome);
    // A null or blank name drops the dash as well, so the title ends at the number.
    return nome.empty() ? titulo : titulo + " - " + nome;
}

std::string TituloBCI(int AIdImovel) {
    return TituloDocumento(
        "BCI - Imóvel", "select i.codigo, i.proprietario_nome from tb_imovel i where i.id = :id", AIdImovel);
}

std::string TituloIsencao(int AIdImovel) {
    return TituloDocumento("Requerimento de Isenção - Imóvel",
                           "select i.codigo, i.proprietario_nome from tb_imovel i where i.id = :id",
                           AIdImovel);
}

std::string TituloInscricaoMunicipal(int AIdContribuinte) {
    return TituloDocumento("Inscrição Municipal",
                           "select c.inscricao_municipal, c.nome from tb_contribuinte c "
                           "where c.id_contribuinte = :id",
                           AIdContribuinte);
}

} // namespace Zuv::Reports
