// Version 44: the service list as Complementary Laws 157/2016 and 183/2021 changed it.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

namespace {

// Brings the service list in TI_LCP116 up to date from a constant table of items, each carrying a
// code, its text and a flag that chooses between insert and update. The migration first widens the
// description column, then walks the table in order and runs one statement for each item. Nothing
// happens on a database that has no TI_LCP116.
struct RServiceItem {
    // Matched as text against CODIGO in an update, so the leading zero counts: "01.03" would not
    // find a row stored as "1.03".
    const char* Codigo;
    // True inserts the item, false rewrites the text of an existing one. The flag decides, not the
    // wording: 14.14 is inserted although its text says "Redação dada".
    bool New;
    // Must fit the 1000 characters that Up gives the column.
    const char* Descricao;
};

// The texts keep the runs of blanks of the published law.
const RServiceItem kItems[] = {
    {"01.03", false,
     "Processamento, armazenamento ou hospedagem de dados, textos, imagens, vídeos, páginas eletrônicas, "
     "aplicativos e sistemas de informação, entre outros formatos, e congêneres. (Redação dada pela Lei "
     "Complementar nº 157, de 2016)"},
    {"01.09", true,
     "Disponibilização, sem cessão definitiva, de conteúdos de áudio, vídeo, imagem e texto por meio da "
     "internet, respeitada a imunidade de livros, jornais e periódicos (exceto a distribuição de conteúdos "
     "pelas prestadoras de Serviço de Acesso Condicionado, de que trata a Lei no 12.485, de 12 de setembro "
     "de 2011, sujeita ao ICMS).  (Incluído pela Lei Complementar nº 157, de 2016)"},
    {"06.06", true,
     "Aplicação de tatuagens, piercings e congêneres.  (Incluído pela Lei Complementar nº 157, de 2016)"},
    {"07.16", false,
     "Florestamento, reflorestamento, semeadura, adubação, reparação de solo, plantio, silagem, colheita, "
     "corte e descascamento de árvores, silvicultura, exploração florestal e dos serviços congêneres "
     "indissociáveis da formação, manutenção e colheita de florestas, para quaisquer fins e por quaisquer "
     "meios.  (Redação dada pela Lei Complementar nº 157, de 2016)"},
    {"11.05", true,
     "Serviços relacionados ao monitoramento e rastreamento a distância, em qualquer via ou local, de "
     "veículos, cargas, pessoas e semoventes em circulação ou movimento, realizados por meio de telefonia "
     "móvel, transmissão de satélites, rádio ou qualquer outro meio, inclusive pelas empresas de Tecnologia "
     "da Informação Veicular, independentemente de o prestador de serviços ser proprietário ou não da "
     "infraestrutura de telecomunicações que utiliza.         (Incluído pela Lei Complementar nº 183, de "
     "2021)"},
    {"13.05", false,
     "Composição gráfica, inclusive confecção de impressos gráficos, fotocomposição, clicheria, zincografia, "
     "litografia e fotolitografia, exceto se destinados a posterior operação de comercialização ou "
     "industrialização, ainda que incorporados, de qualquer forma, a outra mercadoria que deva ser objeto de "
     "posterior circulação, tais como bulas, rótulos, etiquetas, caixas, cartuchos, embalagens e manuais "
     "técnicos e de instrução, quando ficarão sujeitos ao ICMS.  (Redação dada pela Lei Complementar nº 157, "
     "de 2016)"},
    {"14.14", true,
     "Guincho intramunicipal, guindaste e içamento. (Redação dada pela Lei Complementar nº 157, de 2016)"},
    {"16.01", false,
     "Serviços de transporte coletivo municipal rodoviário, metroviário, ferroviário e aquaviário de "
     "passageiros. (Redação dada pela Lei Complementar nº 157, de 2016)"},
    {"16.02", true,
     "Outros serviços de transporte de natureza municipal. (Incluído pela Lei Complementar nº 157, de 2016)"},
    {"17.25", true,
     "Inserção de textos, desenhos e outros materiais de propaganda e publicidade, em qualquer meio (exceto "
     "em livros, jornais, periódicos e nas modalidades de serviços de radiodifusão sonora e de sons e "
     "imagens de recepção livre e gratuita). (Incluído pela Lei Complementar nº 157, de 2016)"},
    {"25.02", false,
     "Translado intramunicipal e cremação de corpos e partes de corpos cadavéricos.  (Redação dada pela Lei "
     "Complementar nº 157, de 2016)"},
    {"25.05", true,
     "Cessão de uso de espaços em cemitérios para sepultamento. (Incluído pela Lei Complementar nº 157, de "
     "2016)"},
};

} // namespace

// Of the twelve items, seven are inserted and five rewrite a description. An inserted code must
// not be in the table beforehand, while an updated one is expected to be there.
class TMigration_44 : public TMigration {
public:
    void Up() override {
        // Leaves before the log lines too, so a database without the table gets no message about
        // work that was not done.
        if (!Execute->TableExists("TI_LCP116"))
            return;
        Log(*this, 44, "Alterando tamanho da coluna \"DESCRICAO\" da tabela \"TI_LCP116\"");
        // Has to precede RunItems: the longest texts, such as 11.05 and 13.05, run to several
        // hundred characters, and Firebird rejects a value longer than its column instead of
        // cutting it.
        Execute->ExecuteScript("ALTER TABLE TI_LCP116 ALTER DESCRICAO TYPE varchar(1000);");
        Log(*this, 44, "Cadastrando novos items na tabela \"TI_LCP116\"");
        RunItems();
    }
    // The former descriptions are overwritten without a copy, so there would be nothing here to
    // restore them from.
    void Down() override {}

private:
    // Builds complete SQL text for each item. Codes and descriptions pass through TextLiteral
    // because they become part of the statement itself, unlike the bound values of step 46.
    void RunItems() {
        for (const RServiceItem& item : kItems) {
            if (item.New)
                Execute->ExecuteScript("INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES (" +
                                       TextLiteral(item.Codigo) + ", " + TextLiteral(item.Descricao) + ");");
            else
                Execute->ExecuteScript("UPDATE TI_LCP116 SET DESCRICAO = " + TextLiteral(item.Descricao) +
                                       " WHERE CODIGO = " + TextLiteral(item.Codigo) + ";");
        }
    }
};

void RegisterStep44() {
    TReflection::RegisterMigration<TMigration_44>(44);
}

} // namespace Zuv::Migrations
