// The payroll product's registers and monthly pay data kept per tenant in the schema "juxsync" (model
// "JuxSync"): the employer companies, their branches, cost centres, job titles, pay items, workplaces, bank
// agreements, unions, employees with their dependants, instalments and pay entries, and a change log. Each
// table is keyed from its sequence "juxsync.<table>_id_seq".
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "Comum.Entidade.List.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace Suite::JuxSync {

using Platform::Orm::Nullable;
using Platform::Orm::Proxy;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

// The plain columns of each table after its key, as X(type, member, column, SQL type); the lists drive both
// the fields and the mapping.
#define JUXSYNC_EMPRESA_COLUMNS(X)                                                                           \
    X(std::string, Cnpj, "CNPJ", "varchar(14)")                                                              \
    X(std::string, RazaoSocial, "RAZAO_SOCIAL", "varchar(100)")
// A list is one macro: each line but the last ends in a backslash, and a line without one would
// cut the list short there. The entries carry no separators because the macro passed as X supplies
// its own punctuation. CODIGO is text, so "01" and "1" are different codes and leading zeros must
// survive any conversion. CNPJ is 14 wide, which fits the bare number only; written with its
// punctuation, as in 12.345.678/0001-95, it takes 18 characters.
#define JUXSYNC_FILIAL_COLUMNS(X)                                                                            \
    X(std::string, Codigo, "CODIGO", "varchar(2)")                                                           \
    X(std::string, Cnpj, "CNPJ", "varchar(14)")                                                              \
    X(std::string, RazaoSocial, "RAZAO_SOCIAL", "varchar(100)")
// FILIAL_CODIGO holds a branch code as plain text, with the same width of 2 as the branch's own
// CODIGO. It is not an object reference, so nothing in this class ties it to an existing branch
// row, and a branch whose code changes has to be changed here too.
#define JUXSYNC_LOTACAO_COLUMNS(X)                                                                           \
    X(std::string, Codigo, "CODIGO", "varchar(3)")                                                           \
    X(std::string, Quebra, "QUEBRA", "varchar(7)")                                                           \
    X(std::string, Descricao, "DESCRICAO", "varchar(100)")                                                   \
    X(std::string, FonteRecurso, "FONTE_RECURSO", "varchar(2)")                                              \
    X(std::string, FilialCodigo, "FILIAL_CODIGO", "varchar(2)")
// HORAS_SEMANAIS is an integer, so a week of 37.5 hours cannot be kept exactly. VALOR is a decimal
// with two places and up to 13 digits before the point. CBO is 6 wide, enough for 212405 but not
// for the hyphenated 2124-05.
#define JUXSYNC_CARGO_COLUMNS(X)                                                                             \
    X(std::string, Codigo, "CODIGO", "varchar(3)")                                                           \
    X(std::string, Descricao, "DESCRICAO", "varchar(50)")                                                    \
    X(std::string, Cbo, "CBO", "varchar(6)")                                                                 \
    X(TDecimal, Valor, "VALOR", "numeric(15,2)")                                                             \
    X(std::string, Escolaridade, "ESCOLARIDADE", "varchar(2)")                                               \
    X(std::int32_t, HorasSemanais, "HORAS_SEMANAIS", "integer")
// Pay items are pointed at in two ways: instalments and pay entries hold a reference to the row,
// while a union holds the three-character code in VERBA_CODIGO. Widening CODIGO here therefore
// means widening that column as well. INCIDE and TIPOVD are one-character text, and the types put
// no limit on which characters are used.
#define JUXSYNC_VERBA_COLUMNS(X)                                                                             \
    X(std::string, Codigo, "CODIGO", "varchar(3)")                                                           \
    X(std::string, Descricao, "DESCRICAO", "varchar(50)")                                                    \
    X(std::string, Incide, "INCIDE", "varchar(1)")                                                           \
    X(std::string, TipoVd, "TIPOVD", "varchar(1)")
// NUMERO is text and not a number, so street numbers such as "120-A" or "S/N" fit. The same choice
// is made for the employee's and the union's address numbers.
#define JUXSYNC_LOCAL_TRABALHO_COLUMNS(X)                                                                    \
    X(std::string, Codigo, "CODIGO", "varchar(3)")                                                           \
    X(std::string, Descricao, "DESCRICAO", "varchar(50)")                                                    \
    X(std::string, Zona, "ZONA", "varchar(1)")                                                               \
    X(std::string, Logradouro, "LOGRADOURO", "varchar(100)")                                                 \
    X(std::string, Numero, "NUMERO", "varchar(10)")                                                          \
    X(std::string, Bairro, "BAIRRO", "varchar(50)")
// Branch and account numbers are split from their trailing digit: 1234-5 goes in as AGENCIA "1234"
// and AGENCIA_DV "5". Code that prints or compares a full number has to join the two parts. The
// employee's BANCO_CONVENIO is 3 wide like CODIGO here, and is likewise plain text and not a
// reference.
#define JUXSYNC_CONVENIO_BANCO_COLUMNS(X)                                                                    \
    X(std::string, Codigo, "CODIGO", "varchar(3)")                                                           \
    X(std::string, Numero, "NUMERO", "varchar(20)")                                                          \
    X(std::string, Agencia, "AGENCIA", "varchar(5)")                                                         \
    X(std::string, AgenciaDv, "AGENCIA_DV", "varchar(1)")                                                    \
    X(std::string, Conta, "CONTA", "varchar(12)")                                                            \
    X(std::string, ContaDv, "CONTA_DV", "varchar(1)")                                                        \
    X(std::string, BancoCodigo, "BANCO_CODIGO", "varchar(3)")                                                \
    X(std::string, BancoNome, "BANCO_NOME", "varchar(50)")
// CIDADE is only 7 wide, while the employee's ENDERECO_CIDADE takes 100, so the two cannot be
// copied into each other: "SAO PAULO" already needs 9. ALIQUOTA_VALOR as numeric(5,2) has three
// digits before the point and tops out at 999.99. The telephone's area code sits in its own
// column, DDD, apart from FONE and FAX. CEP takes the eight digits without the hyphen.
#define JUXSYNC_SINDICATO_COLUMNS(X)                                                                         \
    X(std::string, Codigo, "CODIGO", "varchar(4)")                                                           \
    X(std::string, VerbaCodigo, "VERBA_CODIGO", "varchar(3)")                                                \
    X(std::int32_t, AliquotaTipo, "ALIQUOTA_TIPO", "integer")                                                \
    X(TDecimal, AliquotaValor, "ALIQUOTA_VALOR", "numeric(5,2)")                                             \
    X(std::string, Cnpj, "CNPJ", "varchar(14)")                                                              \
    X(std::string, Nome, "NOME", "varchar(100)")                                                             \
    X(std::string, Endereco, "ENDERECO", "varchar(100)")                                                     \
    X(std::string, EnderecoNumero, "ENDERECO_NUMERO", "varchar(10)")                                         \
    X(std::string, EnderecoComplemento, "ENDERECO_COMPLEMENTO", "varchar(50)")                               \
    X(std::string, Bairro, "BAIRRO", "varchar(30)")                                                          \
    X(std::string, Cidade, "CIDADE", "varchar(7)")                                                           \
    X(std::string, Uf, "UF", "varchar(2)")                                                                   \
    X(std::string, Cep, "CEP", "varchar(8)")                                                                 \
    X(std::string, Ddd, "DDD", "varchar(2)")                                                                 \
    X(std::string, Fone, "FONE", "varchar(9)")                                                               \
    X(std::string, Fax, "FAX", "varchar(9)")                                                                 \
    X(std::string, Email, "EMAIL", "varchar(100)")
// The employee's columns from NOME on, which its upload record carries too. Column names as the payroll
// product has them ("SIDICATO_CODIGO", "TITULO_ELITOR_ZONA").
#define JUXSYNC_FUNCIONARIO_DADOS_COLUMNS(X)                                                                 \
    X(std::string, Nome, "NOME", "varchar(100)")                                                             \
    X(Nullable<TDateTime>, NascimentoData, "NASCIMENTO_DATA", "date")                                        \
    X(std::string, Sexo, "SEXO", "varchar(1)")                                                               \
    X(std::string, EnderecoCep, "ENDERECO_CEP", "varchar(8)")                                                \
    X(std::string, EnderecoLogradouro, "ENDERECO_LOGRADOURO", "varchar(100)")                                \
    X(std::string, EnderecoNumero, "ENDERECO_NUMERO", "varchar(10)")                                         \
    X(std::string, EnderecoComplemento, "ENDERECO_COMPLEMENTO", "varchar(50)")                               \
    X(std::string, EnderecoBairro, "ENDERECO_BAIRRO", "varchar(50)")                                         \
    X(std::string, EnderecoUf, "ENDERECO_UF", "varchar(2)")                                                  \
    X(std::string, EnderecoCidade, "ENDERECO_CIDADE", "varchar(100)")                                        \
    X(std::string, Fone1, "FONE1", "varchar(10)")                                                            \
    X(std::string, Fone2, "FONE2", "varchar(10)")                                                            \
    X(std::string, Email, "EMAIL", "varchar(100)")                                                           \
    X(std::string, CodNacionalidade, "COD_NACIONALIDADE", "varchar(2)")                                      \
    X(std::string, NaturalidadeUf, "NATURALIDADE_UF", "varchar(2)")                                          \
    X(std::string, NaturalidadeCidade, "NATURALIDADE_CIDADE", "varchar(50)")                                 \
    X(std::string, CodRacaCor, "COD_RACA_COR", "varchar(2)")                                                 \
    X(std::string, EscolaridadeCodigo, "ESCOLARIDADE_CODIGO", "varchar(2)")                                  \
    X(std::string, EstadoCivilCodigo, "ESTADO_CIVIL_CODIGO", "varchar(2)")                                   \
    X(std::string, FiliacaoMaeCpf, "FILIACAO_MAE_CPF", "varchar(11)")                                        \
    X(std::string, FiliacaoMaeNome, "FILIACAO_MAE_NOME", "varchar(100)")                                     \
    X(std::string, FiliacaoPaiCpf, "FILIACAO_PAI_CPF", "varchar(11)")                                        \
    X(std::string, FiliacaoPaiNome, "FILIACAO_PAI_NOME", "varchar(100)")                                     \
    X(std::string, Cpf, "CPF", "varchar(11)")                                                                \
    X(std::string, IdentidadeNumero, "IDENTIDADE_NUMERO", "varchar(15)")                                     \
    X(std::string, IdentidadeOrgao, "IDENTIDADE_ORGAO", "varchar(10)")                                       \
    X(std::string, IdentidadeUf, "IDENTIDADE_UF", "varchar(2)")                                              \
    X(Nullable<TDateTime>, IdentidadeDataExpedicao, "IDENTIDADE_DATA_EXPEDICAO", "date")                     \
    X(Nullable<TDateTime>, IdentidadeDataValidade, "IDENTIDADE_DATA_VALIDADE", "date")                       \
    X(std::string, PisNumero, "PIS_NUMERO", "varchar(11)")                                                   \
    X(std::string, LotacaoCodigo, "LOTACAO_CODIGO", "varchar(3)")                                            \
    X(std::string, CargoCodigo, "CARGO_CODIGO", "varchar(3)")                                                \
    X(std::string, FuncaoCodigo, "FUNCAO_CODIGO", "varchar(3)")                                              \
    X(std::string, Nivel, "NIVEL", "varchar(5)")                                                             \
    X(std::string, Classe, "CLASSE", "varchar(5)")                                                           \
    X(std::string, Cbo, "CBO", "varchar(6)")                                                                 \
    X(std::string, DoencaGrave, "DOENCA_GRAVE", "varchar(1)")                                                \
    X(Nullable<TDateTime>, AdmissaoData, "ADMISSAO_DATA", "date")                                            \
    X(std::int32_t, HorasSemanais, "HORAS_SEMANAIS", "integer")                                              \
    X(std::int32_t, HorasMensal, "HORAS_MENSAL", "integer")                                                  \
    X(std::string, SalarioTipo, "SALARIO_TIPO", "varchar(2)")                                                \
    X(TDecimal, SalarioBase, "SALARIO_BASE", "numeric(15,2)")                                                \
    X(std::string, CategoriaCodigo, "CATEGORIA_CODIGO", "varchar(2)")                                        \
    X(std::string, VinculoCodigo, "VINCULO_CODIGO", "varchar(2)")                                            \
    X(std::string, SituacaoCodigo, "SITUACAO_CODIGO", "varchar(2)")                                          \
    X(std::string, PrevidenciaCodigo, "PREVIDENCIA_CODIGO", "varchar(1)")                                    \
    X(std::string, SindicatoCodigo, "SIDICATO_CODIGO", "varchar(4)")                                         \
    X(std::string, FgtsOptante, "FGTS_OPTANTE", "varchar(1)")                                                \
    X(Nullable<TDateTime>, FgtsData, "FGTS_DATA", "date")                                                    \
    X(std::string, FgtsCodigo, "FGTS_CODIGO", "varchar(12)")                                                 \
    X(std::string, CtpsNumero, "CTPS_NUMERO", "varchar(8)")                                                  \
    X(std::string, CtpsSerie, "CTPS_SERIE", "varchar(5)")                                                    \
    X(std::string, CtpsUf, "CTPS_UF", "varchar(2)")                                                          \
    X(Nullable<TDateTime>, CtpsDataExpedicao, "CTPS_DATA_EXPEDICAO", "date")                                 \
    X(std::string, HabilitacaoNumero, "HABILITACAO_NUMERO", "varchar(11)")                                   \
    X(std::string, HabilitacaoCategoria, "HABILITACAO_CATEGORIA", "varchar(7)")                              \
    X(Nullable<TDateTime>, HabilitacaoDataEmissao, "HABILITACAO_DATA_EMISSAO", "date")                       \
    X(Nullable<TDateTime>, HabilitacaoDataVencimento, "HABILITACAO_DATA_VENCIMENTO", "date")                 \
    X(std::string, HabilitacaoUf, "HABILITACAO_UF", "varchar(2)")                                            \
    X(std::string, TituloEleitorNumero, "TITULO_ELEITOR_NUMERO", "varchar(15)")                              \
    X(std::string, TituloEleitorZona, "TITULO_ELITOR_ZONA", "varchar(4)")                                    \
    X(std::string, TituloEleitorSecao, "TITULO_ELEITOR_SECAO", "varchar(13)")                                \
    X(Nullable<TDateTime>, TituloEleitorData, "TITULO_ELEITOR_DATA", "date")                                 \
    X(std::string, BancoConvenio, "BANCO_CONVENIO", "varchar(3)")                                            \
    X(std::string, BancoAgencia, "BANCO_AGENCIA", "varchar(6)")                                              \
    X(std::string, BancoAgenciaDv, "BANCO_AGENCIA_DV", "varchar(1)")                                         \
    X(std::string, BancoOperacao, "BANCO_OPERACAO", "varchar(4)")                                            \
    X(std::string, BancoConta, "BANCO_CONTA", "varchar(12)")                                                 \
    X(std::string, BancoContaDv, "BANCO_CONTA_DV", "varchar(12)")                                            \
    X(std::string, PortariaNumero, "PORTARIA_NUMERO", "varchar(50)")                                         \
    X(std::string, Observacao, "OBSERVACAO", "varchar(100)")                                                 \
    X(TDecimal, Arredondamento, "ARREDONDAMENTO", "numeric(5,2)")                                            \
    X(std::string, CalculoAutomatico, "CALCULO_AUTOMATICO", "varchar(1)")                                    \
    X(std::string, LocalCodigo, "LOCAL_CODIGO", "varchar(3)")
// The nested list is handed the same X, so one expansion yields the two MATRICULA columns followed
// by the shared ones, in that order. A column added to the shared list reaches the upload record
// as well; one that belongs to the table alone goes here. The codes for cost centre, job title,
// union, bank agreement and workplace are text as wide as the CODIGO of their registers, so those
// widths have to change together.
#define JUXSYNC_FUNCIONARIO_COLUMNS(X)                                                                       \
    X(std::string, Matricula, "MATRICULA", "varchar(6)")                                                     \
    X(std::string, MatriculaDv, "MATRICULA_DV", "varchar(1)")                                                \
    JUXSYNC_FUNCIONARIO_DADOS_COLUMNS(X)
// COMPETENCIA is six characters of text, not a date: a year and month fit only without a
// separator, since "03/2024" needs seven. The types do not fix which part comes first, so every
// writer must use the same order or equal months will not match. REFERENCIA and VALOR are decimals
// with two places, which avoids the rounding of binary floating point in money. The list has no
// CODIGO, unlike the other rows that belong to an employee.
#define JUXSYNC_FUNCIONARIO_FINANCEIRO_COLUMNS(X)                                                            \
    X(std::string, Competencia, "COMPETENCIA", "varchar(6)")                                                 \
    X(std::int32_t, Periodo, "PERIODO", "integer")                                                           \
    X(bool, PeriodoFim, "PERIODO_FIM", "boolean")                                                            \
    X(TDecimal, Referencia, "REFERENCIA", "numeric(15,2)")                                                   \
    X(TDecimal, Valor, "VALOR", "numeric(15,2)")                                                             \
    X(std::string, Incidencia, "INCIDENCIA", "varchar(1)")
// CODIGO has two characters, which gives only 100 purely numeric codes, "00" to "99". It cannot
// tell dependants apart across a whole company, so match it together with the employee.
// NASCIMENTO_DATA is a plain TDateTime here, whereas the employee's birth date is Nullable: the
// field has no separate state for a missing date, and a row left unfilled carries the type's
// default value.
#define JUXSYNC_FUNCIONARIO_DEPENDENTE_COLUMNS(X)                                                            \
    X(std::string, Codigo, "CODIGO", "varchar(2)")                                                           \
    X(std::string, Nome, "NOME", "varchar(100)")                                                             \
    X(TDateTime, NascimentoData, "NASCIMENTO_DATA", "date")                                                  \
    X(std::string, ParentescoCodigo, "PARENTESCO_CODIGO", "varchar(2)")                                      \
    X(std::string, Sexo, "SEXO", "varchar(1)")                                                               \
    X(std::string, Documento, "DOCUMENTO", "varchar(20)")                                                    \
    X(std::string, Cpf, "CPF", "varchar(11)")                                                                \
    X(std::string, DepIr, "DEP_IR", "varchar(255)")
// There is no column for the total or for the instalments still due; both have to be worked out
// from elsewhere. With PARCELA_QTD 10 and PARCELA_VALOR 150.00, for example, the plan comes to
// 1500.00, but no field says so. DATA_INICIO is a plain TDateTime, so like the dependant's birth
// date it has no null state.
#define JUXSYNC_FUNCIONARIO_PARCELAMENTO_COLUMNS(X)                                                          \
    X(std::string, Codigo, "CODIGO", "varchar(4)")                                                           \
    X(TDateTime, DataInicio, "DATA_INICIO", "date")                                                          \
    X(std::string, Situacao, "SITUACAO", "varchar(1)")                                                       \
    X(std::int32_t, ParcelaQtd, "PARCELA_QTD", "integer")                                                    \
    X(TDecimal, ParcelaValor, "PARCELA_VALOR", "numeric(15,2)")
// DATA_HORA is the one timestamp among these tables; the other date columns are of SQL type date
// and drop the time of day. DADOS and OUTRAS_INFORMACOES are bounded at 65535 characters, so a
// long record still has a limit to respect. USUARIO takes 20 characters and CODIGO 50, wide enough
// for the codes of the registers above.
#define JUXSYNC_LOG_COLUMNS(X)                                                                               \
    X(TDateTime, DataHora, "DATA_HORA", "timestamp")                                                         \
    X(std::string, Usuario, "USUARIO", "varchar(20)")                                                        \
    X(std::string, Tabela, "TABELA", "varchar(50)")                                                          \
    X(std::string, Alias, "ALIAS", "varchar(100)")                                                           \
    X(std::int32_t, Operacao, "OPERACAO", "integer")                                                         \
    X(std::string, OperacaoTipo, "OPERACAO_TIPO", "varchar(15)")                                             \
    X(std::string, Codigo, "CODIGO", "varchar(50)")                                                          \
    X(std::string, Dados, "DADOS", "varchar(65535)")                                                         \
    X(std::string, OutrasInformacoes, "OUTRAS_INFORMACOES", "varchar(65535)")                                \
    X(bool, Processado, "PROCESSADO", "boolean")

// Turns one list entry into a data member and ignores the column name and SQL type, which only the
// mapping needs. X(std::int32_t, Periodo, "PERIODO", "integer") becomes "std::int32_t
// FPeriodo{};". The braces give numbers 0, flags false and strings empty, so a new object holds no
// random values. A type containing a comma, such as a two-argument template, would be split into
// extra macro arguments and needs an alias first. Renaming a member in a list also breaks
// accessors that use its F name.
#define JUXSYNC_FIELD(Type, Member, Column, Sql) Type F##Member{};

// TJuxSyncRegistro names the company before that class is defined, so this declaration has to come
// first.
class TJuxSyncEmpresa;
// Needed because the employee and its child rows refer to each other: the children, defined first,
// hold a reference to the employee, and the employee holds lists of them.
class TJuxSyncFuncionario;
class TJuxSyncVerba;
class TJuxSyncFuncionarioDependente;
class TJuxSyncFuncionarioParcelamento;
class TJuxSyncFuncionarioFinanceiro;

// What every payroll row but the company's has: the key, the company and (but the change log) the active
// flag.
class TJuxSyncRegistro {
public:
    std::int32_t Id() const { return FId; }
    // The key can be set from outside here, unlike the company's, which has no setter. An object
    // keeps the key 0 until one is given to it.
    void SetId(std::int32_t Value) { FId = Value; }
    // Only declared here because the company is still an incomplete type at this point; a body
    // that needs its members must come after the class below.
    std::shared_ptr<TJuxSyncEmpresa> Empresa() const;
    void SetEmpresa(const std::shared_ptr<TJuxSyncEmpresa>& Value);
    bool Ativo() const { return FAtivo; }
    // A new object starts inactive, so code that creates a row meant to be in use has to call this
    // with true. The change log inherits the pair too, but has no column behind it, so a value set
    // there is not stored.
    void SetAtivo(bool Value) { FAtivo = Value; }

protected:
    // The table in the schema "juxsync", its key from "juxsync.<table>_id_seq", the company and, with
    // AAtivo, the active flag.
    template <class T>
    static void DeclareRegistro(Platform::Orm::TEntityMap<T>& m, const char* ATable, bool AAtivo = true);

    std::int32_t FId = 0;
    // The company is held as an object reference and not as a bare key, and callers reach it as a
    // shared pointer through Empresa and SetEmpresa.
    Proxy<TJuxSyncEmpresa> FEmpresa;
    bool FAtivo = false;
};

// Stands apart from TJuxSyncRegistro because it is the tenant's employer itself: it has no company
// to refer to and no active flag. With no setters, its key and columns can be read but not changed
// through this interface.
class TJuxSyncEmpresa {
public:
    std::int32_t Id() const { return FId; }
    const std::string& Cnpj() const { return FCnpj; }
    // Static because it describes the class and not one row, and a member so that it may name the
    // private fields. The other entities follow the same pattern.
    static void DeclareMapping(Platform::Orm::TEntityMap<TJuxSyncEmpresa>& m);

private:
    std::int32_t FId = 0;
    // Expands to FCnpj and FRazaoSocial, so the accessor above depends on the list keeping an
    // entry named Cnpj.
    JUXSYNC_EMPRESA_COLUMNS(JUXSYNC_FIELD)
};

// The registers the uploads match on their code.
#define JUXSYNC_REGISTER_CLASS(Class, Columns)                                                               \
    class Class : public TJuxSyncRegistro {                                                                  \
    public:                                                                                                  \
        const std::string& Codigo() const { return FCodigo; }                                                \
        static void DeclareMapping(Platform::Orm::TEntityMap<Class>& m);                                     \
                                                                                                             \
    private:                                                                                                 \
        Columns(JUXSYNC_FIELD)                                                                               \
    };
// Each use defines a complete class, closing brace and semicolon included, which is why no
// semicolon follows. The second argument is the name of a column list, expanded inside the class
// with JUXSYNC_FIELD. The list must have a std::string entry named Codigo, or the generated
// accessor would not compile. Apart from the key, company and active flag, only the code can be
// read from outside; the other columns are private and have no accessor.
JUXSYNC_REGISTER_CLASS(TJuxSyncFilial, JUXSYNC_FILIAL_COLUMNS)
JUXSYNC_REGISTER_CLASS(TJuxSyncLotacao, JUXSYNC_LOTACAO_COLUMNS)
JUXSYNC_REGISTER_CLASS(TJuxSyncCargo, JUXSYNC_CARGO_COLUMNS)
JUXSYNC_REGISTER_CLASS(TJuxSyncVerba, JUXSYNC_VERBA_COLUMNS)
JUXSYNC_REGISTER_CLASS(TJuxSyncLocalTrabalho, JUXSYNC_LOCAL_TRABALHO_COLUMNS)
JUXSYNC_REGISTER_CLASS(TJuxSyncConvenioBanco, JUXSYNC_CONVENIO_BANCO_COLUMNS)
JUXSYNC_REGISTER_CLASS(TJuxSyncSindicato, JUXSYNC_SINDICATO_COLUMNS)
#undef JUXSYNC_REGISTER_CLASS

// A row that belongs to an employee, and for instalments and pay entries to a pay item.
class TJuxSyncRegistroFuncionario : public TJuxSyncRegistro {
public:
    // Like the company's accessor, it is declared before the employee class is complete, so its
    // body has to come after that class.
    std::shared_ptr<TJuxSyncFuncionario> Funcionario() const;
    void SetFuncionario(const std::shared_ptr<TJuxSyncFuncionario>& Value);
    std::shared_ptr<TJuxSyncVerba> Verba() const;
    // Has a lasting effect only for classes whose mapping is declared with AVerba true. Dependants
    // inherit it as well, but a pay item set on one has no column to go to.
    void SetVerba(const std::shared_ptr<TJuxSyncVerba>& Value);

protected:
    // The employee's reference, and with AVerba the pay item's.
    template <class T> static void DeclareFuncionario(Platform::Orm::TEntityMap<T>& m, bool AVerba);

    // The reference back to the owning employee, the other side of the lists that
    // TJuxSyncFuncionario holds.
    Proxy<TJuxSyncFuncionario> FFuncionario;
    Proxy<TJuxSyncVerba> FVerba;
};

// One pay entry: an employee, a pay item and a period, with the reference and amount that go with
// them. Lacking a code, it can only be told from others by those references and the period, or by
// its key.
class TJuxSyncFuncionarioFinanceiro : public TJuxSyncRegistroFuncionario {
public:
    void SetCompetencia(const std::string& Value) { FCompetencia = Value; }
    void SetPeriodo(std::int32_t Value) { FPeriodo = Value; }
    // Completes the period, together with SetCompetencia and SetPeriodo. An object on which none
    // of the three is called has an empty month, period 0 and the flag false. The amount,
    // reference and incidence have no setter here, so they cannot be filled in through this
    // interface.
    void SetPeriodoFim(bool Value) { FPeriodoFim = Value; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TJuxSyncFuncionarioFinanceiro>& m);

private:
    JUXSYNC_FUNCIONARIO_FINANCEIRO_COLUMNS(JUXSYNC_FIELD)
};

// Keeps the employee reference from its base and adds the dependant's own columns. It is defined
// before the employee, whose list uses it as the element type.
class TJuxSyncFuncionarioDependente : public TJuxSyncRegistroFuncionario {
public:
    // Returns a reference into this object, so it must not be kept beyond the object's life. The
    // same goes for the other string accessors.
    const std::string& Codigo() const { return FCodigo; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TJuxSyncFuncionarioDependente>& m);

private:
    JUXSYNC_FUNCIONARIO_DEPENDENTE_COLUMNS(JUXSYNC_FIELD)
};

// An instalment plan of one employee for one pay item. Its code is 4 characters wide against the
// dependant's 2, so the two kinds of code are not interchangeable.
class TJuxSyncFuncionarioParcelamento : public TJuxSyncRegistroFuncionario {
public:
    const std::string& Codigo() const { return FCodigo; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TJuxSyncFuncionarioParcelamento>& m);

private:
    JUXSYNC_FUNCIONARIO_PARCELAMENTO_COLUMNS(JUXSYNC_FIELD)
};

// Comes after its three child classes because it holds lists of them by value. It is not made with
// the register macro, since it has no CODIGO: the employee is known by MATRICULA and its separate
// digit.
class TJuxSyncFuncionario : public TJuxSyncRegistro {
public:
    const std::string& Matricula() const { return FMatricula; }
    void SetMatricula(const std::string& Value) { FMatricula = Value; }
    const std::string& MatriculaDv() const { return FMatriculaDv; }
    // The number and its digit are set separately and nothing here checks one against the other,
    // so a caller changing the number has to set the matching digit too. A full number 001234-5
    // goes in as "001234" and "5".
    void SetMatriculaDv(const std::string& Value) { FMatriculaDv = Value; }
    // Hands out the employee's own list, not a copy, so adding or removing through it changes this
    // object. It is not const and cannot be called on a const employee. The accessor does no more
    // than return the list; the reference from a child back to its employee is a separate field,
    // set with SetFuncionario. The next two accessors work the same way.
    Suite::Comum::TListEntidade<TJuxSyncFuncionarioDependente>& Dependentes() { return FDependentes; }
    Suite::Comum::TListEntidade<TJuxSyncFuncionarioParcelamento>& Parcelamentos() { return FParcelamentos; }
    Suite::Comum::TListEntidade<TJuxSyncFuncionarioFinanceiro>& Financeiros() { return FFinanceiros; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TJuxSyncFuncionario>& m);

private:
    // Must expand to members named FMatricula and FMatriculaDv for the accessors above. The
    // remaining columns are private and have no accessor, so outside code cannot reach them
    // through this class.
    JUXSYNC_FUNCIONARIO_COLUMNS(JUXSYNC_FIELD)
    Suite::Comum::TListEntidade<TJuxSyncFuncionarioDependente> FDependentes;
    Suite::Comum::TListEntidade<TJuxSyncFuncionarioParcelamento> FParcelamentos;
    // The three lists are members by value and end with the employee object, so a reference
    // obtained from an accessor must not outlive it.
    Suite::Comum::TListEntidade<TJuxSyncFuncionarioFinanceiro> FFinanceiros;
};

// The change log has no active flag: every upload inserts.
class TJuxSyncLog : public TJuxSyncRegistro {
public:
    void SetTabela(const std::string& Value) { FTabela = Value; }
    // Table and alias are separate columns of different widths, 50 and 100 characters, and setting
    // one leaves the other as it was.
    void SetAlias(const std::string& Value) { FAlias = Value; }
    // False on a new object, so an entry counts as not processed until this is called with true.
    void SetProcessado(bool Value) { FProcessado = Value; }
    static void DeclareMapping(Platform::Orm::TEntityMap<TJuxSyncLog>& m);

private:
    // The time, user, operation, code and data fields are created here with default values and
    // have no setters in this class.
    JUXSYNC_LOG_COLUMNS(JUXSYNC_FIELD)
};

// Declares the payroll entities to the mapper; calling it again does nothing.
void RegisterJuxSyncEntities();

} // namespace Suite::JuxSync
