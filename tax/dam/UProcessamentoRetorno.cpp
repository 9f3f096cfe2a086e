// The three steps of a bank return file (store, locate, settle) and the deletion of a stored return.
#include "UProcessamentoRetorno.h"
#include <map>
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Persistence.Utils.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Dam {

using Platform::Orm::Linq;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TValue;
using Vantrel::Persistence::TFireDacQuery;
using Zuv::Model::TDam;
using Zuv::Model::TRetornoBancario;
using Zuv::Model::TRetornoBancarioRegistro;

namespace {

// The text fitted to a column's width in characters.
std::string Caber(const std::string& ATexto, std::size_t ATamanho) {
    return Platform::Rtl::Utf8Left(ATexto, ATamanho);
}

// Both callbacks are optional. Calling an empty std::function throws std::bad_function_call, so
// the test lets a caller pass a default TProgressoRetorno and run without progress.
void Aviso(const TProgressoRetorno& AProgresso, int ATotal) {
    if (AProgresso.Iniciar)
        AProgresso.Iniciar(ATotal);
}

// The steps call this once for each row they visit, also for rows they pass over, so the advances
// add up to the total given to Aviso unless an error ends the step.
void Avanco(const TProgressoRetorno& AProgresso) {
    if (AProgresso.Avancar)
        AProgresso.Avancar();
}

std::string TipoDoDam(const TDam& ADam) {
    auto tipo = ADam.TipoDam();
    return tipo ? Caber(tipo->Descricao(), 50) : std::string();
}

// Why a slip cannot be settled by the record; empty when it can.
std::string Impedimento(const TDam& ADam, const TRetornoBancarioRegistro& ARegistro) {
    // The status tests come before the barcode test, so a paid slip is reported as paid even when
    // its barcode differs too.
    const std::string status = ADam.Status().ValueOrDefault();
    if (status == "P")
        return "DAM já está pago. Tipo de baixa = " + ADam.TipoBaixa().ValueOrDefault();
    if (status == "C")
        return "DAM cancelado";
    // The barcode is cut from the stored line, not read from a column of the row. A line too short
    // to hold one gives an empty code, which refuses a slip that has a barcode.
    const std::string codigo =
        TProcessamentoRetorno::CodigoBarrasDoRegistro(ARegistro.Conteudo().ValueOrDefault());
    if (ADam.CodigoBarras().ValueOrDefault() != codigo)
        return Caber("Código de barras do registro (" + codigo + ") não confere com o do DAM " +
                         std::to_string(ADam.IdDam()),
                     255);
    return {};
}

// The record against its slip (none when not found): refused ("E", with why) when the slip is missing or
// cannot be settled by it, else given the slip's kind with no error and the status AStatus; true in the
// latter case.
bool Conferir(TRetornoBancarioRegistro& ARegistro, const TDam* ADam, const char* AStatus) {
    // The missing slip has to be handled first, because Impedimento takes a reference and the
    // pointer is dereferenced below. This function changes only the row; writing to the slip is
    // left to the caller.
    if (!ADam) {
        ARegistro.SetStatus("E");
        ARegistro.SetErro(std::string("DAM não localizado"));
        return false;
    }
    if (const std::string motivo = Impedimento(*ADam, ARegistro); !motivo.empty()) {
        ARegistro.SetStatus("E");
        ARegistro.SetErro(motivo);
        return false;
    }
    // The order of calls is free here, but all three belong together: a row refused in an earlier
    // run may pass now, and without clearing the error it would carry the new status beside the
    // old reason.
    ARegistro.SetStatus(AStatus);
    ARegistro.SetTipoDam(TipoDoDam(*ADam));
    ARegistro.SetErro(nullptr);
    return true;
}

} // namespace

// The parameter list is empty because Registros binds :id_retorno by itself when it finds it in
// the text. The sort makes the steps take the rows in the order of their sequence numbers.
RConsultaRegistros TProcessamentoRetorno::ConsultaPadrao() {
    return {{"select * from tb_retorno_bancario_registros", "where", " id_retorno = :id_retorno",
             "order by sequencial_registro"},
            {}};
}

TProcessamentoRetorno::TProcessamentoRetorno(std::shared_ptr<Vantrel::Persistence::IDAO<void>> ADAO)
    : FDAO(std::move(ADAO)) {}

std::string TProcessamentoRetorno::CodigoBarrasDoRegistro(const std::string& AConteudo) {
    // The offset is zero-based: 37 is position 38, and 44 characters from there end at 81. The
    // size test is needed because substr throws std::out_of_range when the start lies past the
    // end; a line that ends inside the barcode gives the part it has.
    return AConteudo.size() <= 37 ? std::string() : AConteudo.substr(37, 44);
}

bool TProcessamentoRetorno::Localizavel(const std::string& AStatus, bool ATemDam,
                                        const std::string& AConteudo) {
    // Rows already "L" or "B" stop here, so locating again leaves them as they are. An "E" row
    // gets a second chance because the line is read again below: a row refused for its slip has a
    // line that reads whole, while one refused for its own fields fails once more.
    if (!(AStatus == "I" || (AStatus == "E" && ATemDam)))
        return false;
    // A line whose fields did not all read holds no payment date or value of its own.
    return TArquivoRetornoRCB001::LerRegistro(Platform::Rtl::Utf8ToWin1252(AConteudo), 0).erro.empty();
}

// The checks on the file's own content run before the transaction opens, and the test for an
// earlier import runs inside it. The return and all its rows are then committed together.
int TProcessamentoRetorno::Importar(IArquivoRetornoLayout& ALayout, const std::string& ANomeArquivo,
                                    const TProgressoRetorno& AProgresso) {
    const RInfoHeader cabecalho = ALayout.getInfoHeader();
    const std::vector<RInfoRegistro> registros = ALayout.getRegistros();
    std::map<int, int> sequenciais;
    // The error is raised at the second occurrence, so with sequences 1, 2, 2, 3 the loop stops at
    // the third record and names 2.
    for (const RInfoRegistro& registro : registros)
        if (++sequenciais[registro.RegistroSequencial] == 2)
            throw ERetornoInvalido("O arquivo possui mais de um registro com o sequencial " +
                                   std::to_string(registro.RegistroSequencial) +
                                   ". Nenhum registro foi importado.");
    // These three fields identify the file in the search below, so an overlong one is refused
    // instead of being cut with Caber as the file name is; two different files cut to the same
    // text would pass for one.
    if (cabecalho.BancoCodigo.size() > 3 || cabecalho.ConvenioNumero.size() > 6 ||
        cabecalho.ArquivoNumeroSequencial.size() > 6)
        throw ERetornoInvalido("O cabeçalho do arquivo possui banco, convênio ou sequencial inválido.");

    // An exception that leaves this scope before Commit undoes what was saved, so the steps need
    // no clean-up code of their own.
    Vantrel::Persistence::TTransactionGuard transacao(*FDAO);
    const auto existente = FDAO->CreateCriteria(typeid(TRetornoBancario))
                               .Add(Linq().Eq("Banco", TValue(cabecalho.BancoCodigo)) &&
                                    Linq().Eq("NumeroConvenio", TValue(cabecalho.ConvenioNumero)) &&
                                    Linq().Eq("SequencialArquivo", TValue(cabecalho.ArquivoNumeroSequencial)))
                               .Take(1)
                               .ListObjects();
    if (!existente.empty())
        throw ERetornoJaImportado("Esse arquivo já foi importado.");

    auto consulta = TFireDacQuery::New(FDAO->Connection());
    // The time and the user are taken once, so the return and all its rows carry the same stamp.
    const TDateTime agora = Vantrel::Persistence::TPersistenceUtils::getDataHora(*consulta);
    const std::string usuario = Caber(UsuarioLogado(), 20);
    auto retorno = std::make_shared<TRetornoBancario>();
    retorno->SetBanco(cabecalho.BancoCodigo);
    retorno->SetNumeroConvenio(cabecalho.ConvenioNumero);
    retorno->SetSequencialArquivo(cabecalho.ArquivoNumeroSequencial);
    retorno->SetNomeArquivo(Caber(Platform::Rtl::ExtractFileName(ANomeArquivo), 100));
    retorno->SetLeiauteArquivo(Caber(ALayout.getName(), 100));
    retorno->SetQtdRegistros(cabecalho.QtdRegistros);
    retorno->SetStatus("I");
    retorno->SetDataHora(agora);
    retorno->SetUsuario(usuario);
    retorno->SetConteudo(cabecalho.ArquivoConteudo);
    // The return must be saved before the loop, since each row takes its key from retorno->Id().
    FDAO->Save(retorno);

    Aviso(AProgresso, static_cast<int>(registros.size()));
    for (const RInfoRegistro& registro : registros) {
        auto linha = std::make_shared<TRetornoBancarioRegistro>();
        linha->SetIdRetorno(retorno->Id());
        linha->SetSequencialRegistro(registro.RegistroSequencial);
        linha->SetTipoRegistro(registro.RegistroTipo);
        // A key below 1 leaves the column null. Localizar passes over such a row, which keeps the
        // status it gets here.
        if (registro.id_dam >= 1)
            linha->SetIdDam(registro.id_dam);
        // The kind stays empty until Conferir finds a slip that fits the row and copies its
        // description.
        linha->SetTipoDam("");
        linha->SetDataVencimento(registro.data_vencimento);
        linha->SetDataPagamento(registro.data_pagamento);
        linha->SetValorDam(registro.valor_dam);
        linha->SetValorRecebido(registro.valor_recebido);
        if (registro.erro.empty()) {
            linha->SetStatus("I");
            linha->SetErro(nullptr);
        } else {
            linha->SetStatus("E");
            linha->SetErro(Caber(registro.erro, 255));
        }
        linha->SetDataHora(agora);
        linha->SetUsuario(usuario);
        // The line is kept because later steps depend on it: Localizavel reads it again and
        // Impedimento takes the barcode from it.
        linha->SetConteudo(registro.conteudo);
        FDAO->Save(linha);
        Avanco(AProgresso);
    }
    FDAO->Flush();
    transacao.Commit();
    return retorno->Id();
}

// The keys are gathered in full before a step loads and changes the rows, so its updates do not
// run while this query is still being read. They keep the order of the statement.
std::vector<int> TProcessamentoRetorno::Registros(int AIdRetorno, const RConsultaRegistros& AConsulta) {
    auto query = TFireDacQuery::New(FDAO->Connection());
    query->SetSQL(AConsulta.Sql);
    for (const auto& [nome, valor] : AConsulta.Parametros)
        query->setParamValue(nome, valor);
    // The lines are joined in upper case so that the placeholder is found in whatever case the
    // statement writes it.
    std::string texto;
    for (const auto& linha : AConsulta.Sql)
        texto += Platform::Rtl::AsciiUpperCase(linha) + "\n";
    if (texto.find(":ID_RETORNO") != std::string::npos)
        query->setParamValue("id_retorno", TValue(AIdRetorno));
    query->Open();
    std::vector<int> ids;
    auto& dados = query->getDataset();
    // The statement must yield the columns ID and ID_RETORNO, whatever filter or sort it carries.
    while (!dados.Eof()) {
        // Only rows of this return, whatever the statement adds.
        if (dados.FieldByName("ID_RETORNO").AsInteger() == AIdRetorno)
            ids.push_back(dados.FieldByName("ID").AsInteger());
        dados.Next();
    }
    return ids;
}

void TProcessamentoRetorno::Localizar(int AIdRetorno, const RConsultaRegistros& AConsulta,
                                      const TProgressoRetorno& AProgresso) {
    auto consulta = TFireDacQuery::New(FDAO->Connection());
    const TDateTime agora = Vantrel::Persistence::TPersistenceUtils::getDataHora(*consulta);
    const std::string usuario = Caber(UsuarioLogado(), 20);
    Vantrel::Persistence::TTransactionGuard transacao(*FDAO);
    const std::vector<int> ids = Registros(AIdRetorno, AConsulta);
    Aviso(AProgresso, static_cast<int>(ids.size()));
    for (int id : ids) {
        auto registro =
            FDAO->Find(typeid(TRetornoBancarioRegistro), TValue(id)).As<TRetornoBancarioRegistro>();
        // The tests run from left to right: the row must exist and have a slip key before the key
        // is read with Value() below. A row that fails keeps its former time and user.
        if (registro && registro->IdDam().HasValue() &&
            Localizavel(registro->Status(), true, registro->Conteudo().ValueOrDefault())) {
            // A key with no slip gives null, which Conferir turns into an "E" row. The slip itself
            // is only read in this step.
            auto dam = FDAO->Find(typeid(TDam), TValue(registro->IdDam().Value())).As<TDam>();
            Conferir(*registro, dam.get(), "L");
            registro->SetDataHora(agora);
            registro->SetUsuario(usuario);
        }
        Avanco(AProgresso);
    }
    // There is no Save call in this step: the rows came from Find, and Flush writes the changes
    // made to them.
    FDAO->Flush();
    transacao.Commit();
}

// The changes to the slips, the rows and the return share one transaction, so a payment is not
// recorded on a slip while its row still waits, or the other way round.
TProcessamentoRetorno::RResultadoBaixa TProcessamentoRetorno::Baixar(int AIdRetorno,
                                                                     const RConsultaRegistros& AConsulta,
                                                                     const TProgressoRetorno& AProgresso) {
    RResultadoBaixa resultado;
    auto consulta = TFireDacQuery::New(FDAO->Connection());
    const TDateTime agora = Vantrel::Persistence::TPersistenceUtils::getDataHora(*consulta);
    const std::string usuario = Caber(UsuarioLogado(), 20);
    Vantrel::Persistence::TTransactionGuard transacao(*FDAO);
    auto retorno = FDAO->Find(typeid(TRetornoBancario), TValue(AIdRetorno)).As<TRetornoBancario>();
    // The return is needed below for its status, so an unknown key raises an error instead of
    // ending as a run that settled nothing.
    if (!retorno)
        throw Platform::Rtl::EArgumentException("Não existe retorno bancário com o código " +
                                                std::to_string(AIdRetorno) + ".");
    const std::vector<int> ids = Registros(AIdRetorno, AConsulta);
    Aviso(AProgresso, static_cast<int>(ids.size()));
    for (int id : ids) {
        auto registro =
            FDAO->Find(typeid(TRetornoBancarioRegistro), TValue(id)).As<TRetornoBancarioRegistro>();
        // Only located rows count, and a settled one becomes "B", so a later run passes over it.
        // With five rows of which three are "L" and one of those is refused, the answer is 2
        // settled and 1 refused.
        if (registro && registro->Status() == "L") {
            auto dam = registro->IdDam().HasValue()
                           ? FDAO->Find(typeid(TDam), TValue(registro->IdDam().Value())).As<TDam>()
                           : nullptr;
            // The slip as it is now: another station may have settled or cancelled it since it was located.
            if (dam)
                FDAO->Refresh(dam);
            // Conferir answers false for a null slip, so dam can be used without another test in
            // this branch.
            if (Conferir(*registro, dam.get(), "B")) {
                dam->SetDataPagamento(registro->DataPagamento());
                dam->SetValorPago(registro->ValorRecebido());
                dam->SetTipoBaixa(std::string("R"));
                dam->SetRetornoId(registro->IdRetorno());
                dam->SetRetornoSequencialRegistro(registro->SequencialRegistro());
                dam->SetStatus(std::string("P"));
                // Repeating this for further rows changes nothing. Excluir reads this status to
                // refuse the deletion, and when every row is refused the return keeps the status
                // it had.
                retorno->SetStatus("P");
                ++resultado.Baixados;
            } else {
                ++resultado.Recusados;
            }
            registro->SetDataHora(agora);
            registro->SetUsuario(usuario);
        }
        Avanco(AProgresso);
    }
    FDAO->Flush();
    transacao.Commit();
    return resultado;
}

void TProcessamentoRetorno::Excluir(int AIdRetorno, Platform::Db::IDBConnection& AConnection) {
    auto transacao = AConnection.BeginTransaction();
    auto pergunta = AConnection.CreateQuery();
    // One query brings both the status of the return and the number of its settled rows, and
    // either is enough to refuse. For an unknown key it gives no row, the deletes then find
    // nothing, and no error is raised.
    pergunta->SetSQLText("select r.status, (select count(*) from tb_retorno_bancario_registros g where "
                         "g.id_retorno = r.id and "
                         "g.status = 'B') from tb_retorno_bancario r where r.id = :id_retorno");
    pergunta->ParamByName("id_retorno").SetValue(TValue(AIdRetorno));
    pergunta->Open();
    if (!pergunta->Eof() &&
        (pergunta->Fields()[0].AsString() == "P" || pergunta->Fields()[1].AsInteger() > 0))
        throw Vantrel::Core::EBusinessException(
            "Não é possível excluir Arquivo Retorno que já foi PROCESSADO.");
    pergunta->Close();
    // The rows go first, so that none is left pointing at a return that is already gone.
    for (const char* sql : {"delete from tb_retorno_bancario_registros where id_retorno=:id_retorno",
                            "delete from tb_retorno_bancario where id=:id_retorno"}) {
        auto comando = AConnection.CreateQuery();
        comando->SetSQLText(sql);
        comando->ParamByName("id_retorno").SetValue(TValue(AIdRetorno));
        comando->ExecSQL();
    }
    transacao->Commit();
}

} // namespace Zuv::Dam
