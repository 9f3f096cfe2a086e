// The import of a CNAE table version from the official workbook: its rows, the hierarchy, the storing.
#include "UFImportaCNAE.Presenter.h"

#include <memory>
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Text.h"
#include "UDialogUtils.h"
#include "UFuncoes.h"
#include "uGlobalConfig.h"
#include "UPlanilhaXls.h"

namespace Zuv::App {

using Vantrel::Core::TMsgDlgType;

// Loads the rows of a workbook into cdsCnaes and later stores them under Versao. SelecionarArquivo
// requires a version and a path; Carregar then passes the sheet through Linhas, which fills in the
// levels a row leaves blank, and keeps the rows that existeCnae does not find. Importar works on
// that list alone, so a load has to come before it.
std::vector<RCnaeLinha>
TImportaCNAEPresenter::Linhas(const std::vector<std::vector<std::string>>& APlanilha) {
    std::vector<RCnaeLinha> out;
    std::string values[6];
    // PrimeiraLinha counts from 1: its 5 becomes index 4, which skips the first four rows.
    for (std::size_t r = PrimeiraLinha - 1; r < APlanilha.size(); ++r) {
        const auto& row = APlanilha[r];
        // A row may hold fewer than six cells; a column past its end reads as empty instead of out
        // of range.
        auto cell = [&row](int AColumn) {
            return AColumn < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(AColumn)]
                                                          : std::string();
        };
        int first = -1;
        for (int c = 0; c < 6 && first < 0; ++c)
            if (!cell(c).empty())
                first = c;
        // A row with no value states no level.
        if (first < 0)
            continue;
        // From its first filled column on, a row replaces the kept values, blanks included; those
        // to the left stay. After "A" in column 0, a row with just "01" in column 1 gives sessao
        // "A" and divisao "01"; a later row with "B" in column 0 and column 1 blank clears that
        // "01".
        for (int c = first; c < 6; ++c)
            values[c] = cell(c);
        out.push_back({values[0], values[1], values[2], values[3], values[4], values[5]});
    }
    return out;
}

bool TImportaCNAEPresenter::SelecionarArquivo(const std::function<std::string()>& AEscolher) {
    if (Platform::Rtl::Trim(Versao).empty()) {
        TDialogUtils::ShowMessage("digite a versão de CNAEs a ser importada!", TMsgDlgType::mtInformation);
        return false;
    }
    const std::string chosen = AEscolher ? AEscolher() : std::string();
    if (chosen.empty())
        return false;
    Arquivo = chosen;
    if (TFuncoesCnae::existeCnaesVersao(Versao) &&
        !TDialogUtils::JanelaSimNao("Atenção", "Já Existem CNAEs desta versão!\nDeseja continuar?",
                                    TBotao::bNao))
        return false;
    Carregar(chosen);
    return true;
}

void TImportaCNAEPresenter::MudarStatus(std::string AStatus) {
    Status = std::move(AStatus);
    if (AoMudarStatus)
        AoMudarStatus(Status);
}

void TImportaCNAEPresenter::Carregar(const std::string& AArquivo) {
    MudarStatus("Aguarde! Carregando registros...");
    // Emptied before the read, so that a second file replaces the earlier rows instead of adding
    // to them.
    cdsCnaes.clear();
    try {
        for (const RCnaeLinha& line : Linhas(PrimeiraPlanilhaDaPastaDeTrabalho(AArquivo)))
            if (!TFuncoesCnae::existeCnae(line.sessao, line.divisao, line.grupo, line.classe, line.subclasse,
                                          line.denominacao, Versao))
                cdsCnaes.push_back(line);
    } catch (...) {
        // Nothing is loading any more: the line goes back to empty, as the window opened.
        cdsCnaes.clear();
        MudarStatus({});
        throw;
    }
    MudarStatus(cdsCnaes.empty() ? "Nenhum registro carregado ou registros já existem na base de dados!"
                                 : "Registros carregados!");
}

bool TImportaCNAEPresenter::Importar() {
    if (cdsCnaes.empty()) {
        TDialogUtils::ShowMessage("Nenhum registro a importar!", TMsgDlgType::mtInformation);
        return false;
    }
    MudarStatus("Aguarde! importando registros...");
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TCnae>();
    // A blank level is stored as null, not as an empty string: a row that states just its sessao
    // has no divisao, grupo, classe or subclasse.
    auto opt = [](const std::string& AValue) {
        return AValue.empty() ? Platform::Orm::Nullable<std::string>()
                              : Platform::Orm::Nullable<std::string>(AValue);
    };
    // Made on the same dao that saves the rows. An exception in the loop leaves the function
    // before Commit, so no part of the list is stored alone.
    Vantrel::Persistence::TTransactionGuard transacao(*dao);
    for (const RCnaeLinha& line : cdsCnaes) {
        auto cnae = std::make_shared<Zuv::Model::TCnae>();
        cnae->SetCodigo(static_cast<int>(TFuncoesCnae::pGenerator("TI_CNAE_PK", "TI_CNAE", 1)));
        cnae->SetSessao(line.sessao);
        cnae->SetDivisao(opt(line.divisao));
        cnae->SetGrupo(opt(line.grupo));
        cnae->SetClasse(opt(line.classe));
        cnae->SetSubclasse(opt(line.subclasse));
        cnae->SetDenominacao(line.denominacao);
        cnae->SetVersao(opt(Versao));
        cnae->SetAtivo(opt("S"));
        dao->Save(cnae);
    }
    transacao.Commit();
    TDialogUtils::ShowMessage("CNAEs importados com sucesso!", TMsgDlgType::mtInformation);
    return true;
}

} // namespace Zuv::App
