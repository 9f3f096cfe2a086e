// The mapping of the economic activities.
#include "Comum.Entidade.Cnae.h"

#include "Comum.Models.h"

namespace Suite::Comum {

// Maps an activity onto its table and publishes it in the same models as the persons, which refer
// to activities. The key is an integer the writer must assign before saving, as no generator is
// named; the codes from Divisao to Subclasse and the note may stay null.
void TCnae::DeclareMapping(Platform::Orm::TEntityMap<TCnae>& m) {
    m.Table("TI_CNAE", SComumSchema).Id({"Id"}).IdSetByProgram();
    AddPessoaModels(m);
    m.Column("Id", &TCnae::FId, "ID", "integer").Required();
    m.Column("Sessao", &TCnae::FSessao, "SESSAO", "varchar(1)").Required();
    m.Column("Divisao", &TCnae::FDivisao, "DIVISAO", "varchar(2)");
    m.Column("Grupo", &TCnae::FGrupo, "GRUPO", "varchar(4)");
    m.Column("Classe", &TCnae::FClasse, "CLASSE", "varchar(7)");
    m.Column("Subclasse", &TCnae::FSubclasse, "SUBCLASSE", "varchar(9)");
    m.Column("Denominacao", &TCnae::FDenominacao, "DENOMINACAO", "varchar(200)").Required();
    m.Column("NotaExplicativa", &TCnae::FNotaExplicativa, "NOTA_EXPLICATIVA", "varchar(255)");
}

} // namespace Suite::Comum
