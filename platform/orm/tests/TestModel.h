// A small mapped model for the mapper's tests: sequence, program-set text, date and composite keys, a custom
// generator, optional values, decimals, blobs, memos and an association used by criteria paths.
#pragma once
#include <string>
#include "Platform.Orm.h"

namespace OrmTest {

using Platform::Orm::Nullable;
using Platform::Orm::TEntityMap;
using Platform::Rtl::TBytes;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

// Entity classes that the mapper's tests read through their mapping declarations. Each struct
// pairs plain members with a static DeclareMapping, which fills a TEntityMap with the table, the
// identity and one Column per member, tying a property name to a member pointer, a column name and
// an SQL type. TDam points to TBairro and TBairro to TCidade through associations over integer key
// columns, while the remaining entities stand alone and get their keys without a sequence. Members
// wrapped in Nullable are exactly those whose columns lack Required, so the two must change
// together.
struct TCidade {
    int FIdCidade = 0;
    std::string FNome;
    Nullable<std::string> FUf;
    static void DeclareMapping(TEntityMap<TCidade>& m) {
        m.Table("TC_CIDADE").Model("OrmTest").Id({"IdCidade"}).Sequence("TC_CIDADE_PK");
        m.Column("IdCidade", &TCidade::FIdCidade, "ID_CIDADE", "integer").Required();
        m.Column("Nome", &TCidade::FNome, "NOME", "varchar(60)").Required();
        m.Column("Uf", &TCidade::FUf, "UF", "varchar(2)");
    }
};
ZUV_ORM_ENTITY(TCidade)

struct TBairro {
    int FIdBairro = 0;
    std::string FNome;
    Nullable<int> FIdCidade;
    static void DeclareMapping(TEntityMap<TBairro>& m) {
        m.Table("TB_BAIRRO").Model("OrmTest").Id({"IdBairro"}).Sequence("TB_BAIRRO_PK");
        m.Column("IdBairro", &TBairro::FIdBairro, "ID_BAIRRO", "integer").Required();
        m.Column("Nome", &TBairro::FNome, "NOME", "varchar(60)").Required();
        m.Column("IdCidade", &TBairro::FIdCidade, "ID_CIDADE", "integer");
        // The association is keyed by the column name ID_CIDADE, not by the property IdCidade
        // mapped just above. typeid needs a complete type, so TCidade has to be defined before
        // this struct.
        m.Association("Cidade", {"ID_CIDADE"}, typeid(TCidade));
    }
};
ZUV_ORM_ENTITY(TBairro)

struct TDam {
    int FIdDam = 0;
    TDecimal FValor;
    Nullable<TDateTime> FDataVencimento;
    Nullable<TDecimal> FDesconto;
    Nullable<int> FQtdEmissoes;
    // A new TDam already carries a one-character value for this required varchar(1) column.
    std::string FPix = "N";
    Nullable<std::string> FObservacao;
    Nullable<std::string> FHistorico;
    Nullable<TBytes> FImagem;
    // The initializers on the scalar members matter: without them a default-constructed entity
    // would hold indeterminate values in required columns.
    bool FAtivo = false;
    double FFator = 0;
    std::int64_t FCodigo = 0;
    Nullable<TDateTime> FDataHora;
    Nullable<int> FIdBairro;
    static void DeclareMapping(TEntityMap<TDam>& m) {
        m.Table("TB_DAM").Model("OrmTest").Id({"IdDam"}).Sequence("TB_DAM_PK");
        m.Column("IdDam", &TDam::FIdDam, "ID_DAM", "integer").Required();
        m.Column("Valor", &TDam::FValor, "VALOR", "numeric(15,2)").Required();
        m.Column("DataVencimento", &TDam::FDataVencimento, "DATA_VENCIMENTO", "date");
        m.Column("Desconto", &TDam::FDesconto, "DESCONTO", "numeric(15,2)");
        m.Column("QtdEmissoes", &TDam::FQtdEmissoes, "QTD_EMISSOES", "integer");
        m.Column("Pix", &TDam::FPix, "PIX", "varchar(1)").Required();
        m.Column("Observacao", &TDam::FObservacao, "OBSERVACAO", "varchar(255)").MaxLength(156);
        // The memo and the blob are the only columns in the model marked Lazy, and both are
        // Nullable as well.
        m.Column("Historico", &TDam::FHistorico, "HISTORICO", "memo").Lazy();
        m.Column("Imagem", &TDam::FImagem, "IMAGEM", "blob").Lazy();
        m.Column("Ativo", &TDam::FAtivo, "ATIVO", "boolean").Required();
        m.Column("Fator", &TDam::FFator, "FATOR", "double").Required();
        m.Column("Codigo", &TDam::FCodigo, "CODIGO", "bigint").Required();
        m.Column("DataHora", &TDam::FDataHora, "DATA_HORA", "timestamp");
        m.Column("IdBairro", &TDam::FIdBairro, "ID_BAIRRO", "integer");
        m.Association("Bairro", {"ID_BAIRRO"}, typeid(TBairro));
    }
};
ZUV_ORM_ENTITY(TDam)

struct TParametroIptu {
    TDateTime FDataExercicio;
    TDecimal FAliquota;
    static void DeclareMapping(TEntityMap<TParametroIptu>& m) {
        // The key is a date that the caller must fill in before saving, so no sequence is named.
        m.Table("TB_PARAMETROS_IMOVEL_IPTU").Model("OrmTest").Id({"DataExercicio"}).IdSetByProgram();
        m.Column("DataExercicio", &TParametroIptu::FDataExercicio, "DATA_EXERCICIO", "date").Required();
        // Four decimals leave six integer digits: 0.0125 fits here but would not fit the
        // numeric(15,2) used for amounts in TDam.
        m.Column("Aliquota", &TParametroIptu::FAliquota, "ALIQUOTA", "numeric(10,4)").Required();
    }
};
ZUV_ORM_ENTITY(TParametroIptu)

struct TFatorItem {
    std::string FFator;
    int FCodItem = 0;
    std::string FDescricao;
    static void DeclareMapping(TEntityMap<TFatorItem>& m) {
        // The identity has two parts, Fator and then CodItem, so neither value alone identifies a
        // row. Id takes property names, not column names.
        m.Table("TI_FATOR_ITEM").Model("OrmTest").Id({"Fator", "CodItem"}).IdSetByProgram().NotAudit();
        m.Column("Fator", &TFatorItem::FFator, "FATOR", "varchar(20)").Required();
        m.Column("CodItem", &TFatorItem::FCodItem, "COD_ITEM", "integer").Required();
        m.Column("Descricao", &TFatorItem::FDescricao, "DESCRICAO", "varchar(200)").Required();
    }
};
ZUV_ORM_ENTITY(TFatorItem)

struct TParametro {
    std::string FId;
    std::string FNome;
    std::string FSenha;
    static void DeclareMapping(TEntityMap<TParametro>& m) {
        // Id is given the property name while UniqueKey is given the column name. The generator is
        // referred to by text, so a misspelling here would not be caught by the compiler.
        m.Table("TB_PARAMETROS").Id({"Id"}).Generator("TTestPrefixGenerator").UniqueKey({"NOME"});
        m.Column("Id", &TParametro::FId, "ID", "varchar(36)").Required();
        m.Column("Nome", &TParametro::FNome, "NOME", "varchar(60)").Required();
        m.Column("Senha", &TParametro::FSenha, "SENHA", "varchar(60)").Required().Secret();
    }
};
ZUV_ORM_ENTITY(TParametro)

} // namespace OrmTest
