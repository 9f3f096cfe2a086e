// Schema version 18: bank agreements of two kinds, the typed line of every slip and its modulo-10 procedure.
#include <string>
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Exceptions.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;
using Vantrel::Migration::NewColumn;
using DT = Vantrel::Migration::TDefine::DataTypes;

namespace {

// Moves the bank agreements to new columns, driven by a table of column changes, and then fills a
// typed line for the slips that have a barcode. The line is written in two passes split by the
// barcode's third character: one SQL update using DV_MODULO10, and a loop here using Modulo11 for
// '8' and '9'. Their conditions exclude each other, so no slip is written by both. The column
// LINHA_DIGITAVEL and the procedure must exist before either the update or the loop that depends
// on them.
struct RAgreementColumn {
    const char* Column;
    int Length;
    const char* FollowUp;  // run only when the column was added
    const char* OldColumn; // dropped after the follow-up
};

// Rows that name an old column copy it and then drop it, while TIPO gets a constant and the BACEN
// columns start out null.
constexpr RAgreementColumn AgreementColumns[] = {
    {"TIPO", 8, "UPDATE TB_CONVENIO SET TIPO='FEBRABAN';", nullptr},
    {"FEBRABAN_PRODUTO", 1, "UPDATE TB_CONVENIO SET FEBRABAN_PRODUTO=PRODUTO;", "PRODUTO"},
    {"FEBRABAN_SEGMENTO", 1, "UPDATE TB_CONVENIO SET FEBRABAN_SEGMENTO=SEGMENTO;", "SEGMENTO"},
    {"FEBRABAN_VALOR", 1, "UPDATE TB_CONVENIO SET FEBRABAN_VALOR=VALOR;", "VALOR"},
    {"FEBRABAN_EMPRESA", 4, "UPDATE TB_CONVENIO SET FEBRABAN_EMPRESA=EMPRESA;", "EMPRESA"},
    {"NUMERO_CONVENIO", 8, "UPDATE TB_CONVENIO SET NUMERO_CONVENIO=NUMERO;", "NUMERO"},
    {"BACEN_AGENCIA", 5, nullptr, nullptr},
    {"BACEN_AGENCIA_DV", 1, nullptr, nullptr},
    {"BACEN_CONTA", 8, nullptr, nullptr},
    {"BACEN_CONTA_DV", 1, nullptr, nullptr},
    {"BACEN_CEDENTE", 8, nullptr, nullptr},
    {"BACEN_CEDENTE_DV", 1, nullptr, nullptr},
    {"BACEN_CARTEIRA", 2, nullptr, nullptr},
};

// Anything but the characters 0 to 9 throws, with the whole block in the message. The exception
// passes through Modulo11 and leaves Up before its Commit.
int Digit(char c, const std::string& ABlock) {
    if (c < '0' || c > '9')
        throw Platform::Rtl::Exception("'" + ABlock + "' is not a valid integer value");
    return c - '0';
}

// The collection layout's modulo-11 digit: weights 2 to 9 from the right, 11 minus the remainder, 0 for
// remainders 0 and 1 (the same digit the program writes on new slips of value kinds 8 and 9).
int Modulo11(const std::string& ABlock) {
    // For "123" the sum is 3*2 + 2*3 + 1*4 = 16, the remainder 5 and the digit 6.
    int sum = 0, weight = 2;
    for (auto c = ABlock.rbegin(); c != ABlock.rend(); ++c) {
        sum += Digit(*c, ABlock) * weight;
        // A block of 11 digits uses weights 2 to 9 and then 2, 3 and 4 for its three leftmost
        // digits.
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int digit = 11 - sum % 11;
    // An empty block has the sum 0, which gives 11 and so also returns 0.
    return digit >= 10 ? 0 : digit;
}

} // namespace

void TMigration_18::Up() {
    for (const auto& c : AgreementColumns) {
        // Skips the follow-up and the drop too: once the new column exists, the old one that the
        // follow-up reads may be gone.
        if (Execute->ColumnExists(c.Column, "TB_CONVENIO"))
            continue;
        Log(*this, 18, "Criando campo " + Q(c.Column) + " na tabela " + Q("TB_CONVENIO"));
        Execute->AddColumn(NewColumn(c.Column, DT::dtVARCHAR, c.Length), "TB_CONVENIO");
        // Has to run before the drop below, which removes the source of the copied values.
        if (c.FollowUp)
            Execute->ExecuteScript(c.FollowUp);
        if (c.OldColumn)
            Execute->DropColumn(c.OldColumn, "TB_CONVENIO");
    }

    // Needs no check, since after one run no negative value is left to match.
    Execute->ExecuteScript("update tb_dam set base_calculo_aliquota = 100 where base_calculo_aliquota < 0");

    if (!Execute->ColumnExists("LINHA_DIGITAVEL", "TB_DAM")) {
        Log(*this, 18, "Criando campo " + Q("LINHA_DIGITAVEL") + " na tabela " + Q("TB_DAM"));
        Execute->AddColumn(NewColumn("LINHA_DIGITAVEL", DT::dtVARCHAR, 70), "TB_DAM", "CODIGO_BARRAS");
    }

    Log(*this, 18, "Criando procedure " + Q("DV_MODULO10"));
    // Weights alternate 2, 1 from the right, and a product above 9 is replaced by the sum of its
    // digits, so 14 becomes 1 + 4 = 5. The result is the distance from the sum up to the next
    // multiple of ten. For "127" that is 5 + 2 + 2 = 9, hence 1. An empty string gives 0, and a
    // character that is not a digit fails in the cast.
    Execute->ExecuteScript(
        Lines({"CREATE OR ALTER PROCEDURE DV_MODULO10(STR varchar(50))",
               "returns (DV integer)",
               "AS",
               "declare variable V_SOMA integer;",
               "declare variable V_REGISTRO integer;",
               "declare variable V_MULTIPLICADOR integer;",
               "declare variable I integer;",
               "declare variable J integer;",
               "declare variable H integer;",
               "declare variable N integer;",
               "begin",
               "V_SOMA = 0;",
               "V_REGISTRO = 0;",
               "V_MULTIPLICADOR = 2;",
               "I = char_length(STR);",
               "H = I;",
               "J = 1;",
               "while (J <= I) do",
               "begin",
               "V_REGISTRO = cast((substring(str from H for 1)) as integer) * V_MULTIPLICADOR;",
               "",
               "if (V_REGISTRO > 9) then",
               "V_REGISTRO = 1 + mod(V_REGISTRO, 10);",
               "",
               "V_SOMA = V_SOMA + V_REGISTRO;",
               "",
               "if (V_MULTIPLICADOR = 2) then",
               "V_MULTIPLICADOR = 1;",
               "else",
               "V_MULTIPLICADOR = V_MULTIPLICADOR + 1;",
               "",
               "J = J + 1;",
               "H = H - 1;",
               "end",
               "",
               "N = V_SOMA;",
               "",
               "while (mod(N, 10) <> 0)do",
               "begin",
               "N = N + 1;",
               "end",
               "DV = abs(N - V_SOMA);",
               "suspend;",
               "end"}));

    // The collection layout checks its typed-line blocks by modulo 10, except for value kinds 8 and 9 (the
    // barcode's third digit), which take modulo 11: those slips are recomputed here with that rule, so that
    // an old slip reads like a new one.
    Log(*this, 18, "Calculando Linha Digitável dos DAMs já existentes...");
    // Cuts the barcode at positions 1, 12, 23 and 34. Each block takes 11 digits, a dash, the
    // check digit and two spaces, so four of them fill 60 of the column's 70 characters.
    Execute->ExecuteScript(Lines({"update tb_dam set linha_digitavel =",
                                  "substring(Trim(codigo_barras) from  1 for 11) || '-' ||(select * from "
                                  "dv_modulo10(substring(Trim(codigo_barras) "
                                  "from  1 for 11))) || '  ' ||",
                                  "substring(Trim(codigo_barras) from 12 for 11) || '-' ||(select * from "
                                  "dv_modulo10(substring(Trim(codigo_barras) "
                                  "from 12 for 11))) || '  ' ||",
                                  "substring(Trim(codigo_barras) from 23 for 11) || '-' ||(select * from "
                                  "dv_modulo10(substring(Trim(codigo_barras) "
                                  "from 23 for 11))) || '  ' ||",
                                  "substring(Trim(codigo_barras) from 34 for 11) || '-' ||(select * from "
                                  "dv_modulo10(substring(Trim(codigo_barras) "
                                  "from 34 for 11))) || '  '",
                                  "where", "Trim(codigo_barras) <> ''",
                                  "and substring(Trim(codigo_barras) from 3 for 1) not in ('8', '9')"}));

    auto& connection = *Execute->Connection();
    const auto transaction = connection.BeginTransaction();
    const auto select = connection.CreateQuery();
    select->SetSQLText("SELECT ID_DAM, TRIM(CODIGO_BARRAS) FROM TB_DAM WHERE TRIM(CODIGO_BARRAS) <> '' AND "
                       "SUBSTRING(TRIM(CODIGO_BARRAS) FROM 3 FOR 1) IN ('8', '9')");
    select->Open();
    // The whole result is loaded before the loop starts to update the same table.
    select->FetchAll();
    const auto update = connection.CreateQuery();
    update->SetSQLText("UPDATE TB_DAM SET LINHA_DIGITAVEL = :LINHA WHERE ID_DAM = :ID");
    for (; !select->Eof(); select->Next()) {
        const std::string barcode = select->Fields()[1].AsString();
        std::string line;
        // Blocks start at 0, 11, 22 and 33. The size test matters for a short barcode, because
        // substr throws when the start lies past the end; a missing block is then written as "-0".
        for (std::size_t start = 0; start < 44; start += 11) {
            const std::string block = start < barcode.size() ? barcode.substr(start, 11) : std::string();
            // Keeps the layout of the SQL update above, including the two spaces after the last
            // block.
            line += block + "-" + std::to_string(Modulo11(block)) + "  ";
        }
        update->ParamByName("LINHA").SetValue(line);
        update->ParamByName("ID").SetValue(select->Fields()[0].AsInteger());
        update->ExecSQL();
    }
    select->Close();
    // The recomputed lines are committed together, after the last row has been processed.
    transaction->Commit();
}

} // namespace Zuv::Migrations
