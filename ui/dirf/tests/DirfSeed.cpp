// The database of the DIRF screen's tests: public-body and other takers, providers and their 2024 invoices.
#include "DirfSeed.h"

#include "Platform.Orm.Mapping.h"
#include "uApplicationController.h"

namespace DirfTest {

using Platform::Rtl::TValue;
using Zuv::Migrations::Testing::Exec;

// Gives a test its own migrated database, filled with the fixed rows that invoices need, and
// routes message boxes to a headless form the test can read. Rows that others refer to go in
// first: the city, then its street and district, the service, and finally the providers and
// takers. The program's classes and default mapping are registered once per process, by the first
// object built. Tests then add their invoices through Nota, and the destructor detaches the
// headless form.
TDirfDatabase::TDirfDatabase() : Dialogos(std::make_shared<Vantrel::Core::THeadlessDialogForm>()) {
    static const bool registrado = [] {
        Zuv::App::RegisterProgramClasses();
        Zuv::App::TApplicationController().CreateDefaultExplorer();
        return true;
    }();
    (void)registrado;
    Vantrel::Core::TDialogUtils::SetDialogForm(Dialogos);
    auto& c = *Db.Connection();
    Exec(c, "INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF) VALUES (9001, '4106902', 'CURITIBA', "
            "'PR')");
    Exec(c, "INSERT INTO TB_LOGRADOURO (ID_LOGRADOURO, DESCRICAO, ID_LOGRADOURO_TIPO, ID_CIDADE) "
            "VALUES (9001, 'RUA XV', 1, 9001)");
    Exec(c, "INSERT INTO TB_BAIRRO (ID_BAIRRO, DESCRICAO, ID_CIDADE) VALUES (9001, 'CENTRO', 9001)");
    Exec(c, "INSERT INTO TB_SERVICO (ID_SERVICO, CODIGO_SERVICO, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, "
            "TAXA_COBRANCA, REDUCAO_BASE_CALCULO) VALUES (9001, '07.02', 'OBRAS', 5, 'N', 'N', 0)");
    // One statement serves both providers. The values carry no names, so they must follow the
    // order of the placeholders: id, type, document, name.
    const char* contribuinte =
        "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, STATUS, TIPO, CPF_CNPJ, REGIME_TRIBUTACAO, NOME, CEP, "
        "ENDERECO_NUMERO, ID_LOGRADOURO, ID_BAIRRO, ID_SERVICO) VALUES (:ID, '02', :TIPO, :DOC, 1, :NOME, "
        "'80020310', '10', 9001, 9001, 9001)";
    Exec(c, contribuinte,
         {TValue(Pessoa), TValue(std::string("F")), TValue(std::string("98765432100")),
          TValue(std::string("JOÃO DA SILVA"))});
    Exec(c, contribuinte,
         {TValue(Empresa), TValue(std::string("J")), TValue(std::string("44555666000199")),
          TValue(std::string("OFICINA EXEMPLO LTDA"))});
    // Here the name comes before the document, the reverse of the provider statement, and the last
    // value marks the taker as a public body, S or N.
    const char* tomador =
        "INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, ENDERECO_NUMERO, CEP, CPF_CNPJ, "
        "ORGAO_PUBLICO, ID_LOGRADOURO, ID_BAIRRO) VALUES (:ID, 'J', :NOME, '1', '80020310', "
        ":DOC, :PUBLICO, 9001, 9001)";
    Exec(c, tomador,
         {TValue(TomadorPublico), TValue(std::string("MUNICÍPIO DE EXEMPLO")),
          TValue(std::string("11222333000181")), TValue(std::string("S"))});
    Exec(c, tomador,
         {TValue(TomadorPrivado), TValue(std::string("COMÉRCIO PRIVADO LTDA")),
          TValue(std::string("11444777000161")), TValue(std::string("N"))});
}

// The dialog form is shared by the whole process, so it is detached here, including one that a
// test installed in place of the constructor's.
TDirfDatabase::~TDirfDatabase() {
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
}

// AData serves as both launch and due date, and AValor as both total and calculation base. Amounts
// arrive as text and are parsed to decimals, so 37.50 is stored without binary rounding.
void TDirfDatabase::Nota(int AIdPrestador, int AIdTomador, const std::string& AData,
                         const std::string& AStatus, const std::string& AValor, const std::string& AInss,
                         const std::string& AIr) {
    // Incremented before use, so the first invoice of each database gets 7001; the same number is
    // its automatic code.
    const int id = ++FProximaNota;
    Exec(*Db.Connection(),
         "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, DATA_LANCAMENTO, DATA_VENCIMENTO, "
         "HISTORICO, QTD_EMITIDA, TIPO_RECIBO, VALOR_TOTAL, VALOR_BASE_CALCULO, ISS_TIPO_VALOR, "
         "ISS_REFERENCIA, "
         "ISS_VALOR, ISS_ID, STATUS, ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, NOTA_SERIE, INSS_VALOR, IR_VALOR) "
         "VALUES (:ID, :COD, :DATA, :VENC, 'SERVICOS', 0, 'L', :VALOR, :BASE, 'I', 5, 0, 1, :ST, :PREST, "
         ":TOM, "
         "9001, '1', :INSS, :IR)",
         {TValue(id), TValue(id), TValue(AData), TValue(AData),
          Platform::Rtl::TValue(Platform::Rtl::TDecimal::Parse(AValor)),
          TValue(Platform::Rtl::TDecimal::Parse(AValor)), TValue(AStatus), TValue(AIdPrestador),
          TValue(AIdTomador), TValue(Platform::Rtl::TDecimal::Parse(AInss)),
          TValue(Platform::Rtl::TDecimal::Parse(AIr))});
}

} // namespace DirfTest
