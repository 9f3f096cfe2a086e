// JSON of 100,000 entities of eight members (integer, text, decimal, date, boolean, optional text, date-time
// and a reference written by its key) three ways in one run: the serializer straight to text, the serializer
// through its tree of values, and a hand-written loop over the same objects. Every way must give the same
// bytes.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Vantrel.XData.Json.h"
#include "Vantrel.XData.Serializer.h"

namespace {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

// The target of the reference in TJsonBenchItem. No object of this type is built in the run: each
// item carries just the key of its Cidade, so the mapping here serves to tell the mapper what that
// key belongs to.
struct TJsonBenchCidade {
    std::int32_t FId = 0;
    std::string FNome;
    static void DeclareMapping(Platform::Orm::TEntityMap<TJsonBenchCidade>& m) {
        m.Table("TB_JSON_BENCH_CIDADE").Model("BenchJson").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TJsonBenchCidade::FId, "ID", "integer").Required();
        m.Column("Nome", &TJsonBenchCidade::FNome, "NOME", "varchar(60)").Required();
    }
};

// One row of the measured list. Its members cover the kinds of value that JSON writes differently:
// bare numbers, quoted and escaped text, quoted dates, a boolean, a null and a nested object.
struct TJsonBenchItem {
    std::int32_t FId = 0;
    std::string FNome;
    TDecimal FValor;
    TDateTime FData;
    bool FAtivo = false;
    Platform::Orm::Nullable<std::string> FObs;
    TDateTime FAlterado;
    Platform::Orm::Proxy<TJsonBenchCidade> FCidade;
    // The order of these declarations matters to the check in main: HandWritten emits Id, Nome,
    // Valor, Data, Ativo, Obs, Alterado and Cidade in this same order, and the outputs are
    // compared byte by byte. A member added, renamed or moved here needs the same change there.
    static void DeclareMapping(Platform::Orm::TEntityMap<TJsonBenchItem>& m) {
        m.Table("TB_JSON_BENCH_ITEM").Model("BenchJson").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TJsonBenchItem::FId, "ID", "integer").Required();
        m.Column("Nome", &TJsonBenchItem::FNome, "NOME", "varchar(60)").Required();
        m.Column("Valor", &TJsonBenchItem::FValor, "VALOR", "numeric(15,2)");
        m.Column("Data", &TJsonBenchItem::FData, "DATA", "date");
        m.Column("Ativo", &TJsonBenchItem::FAtivo, "ATIVO", "boolean");
        m.Column("Obs", &TJsonBenchItem::FObs, "OBS", "varchar(100)");
        m.Column("Alterado", &TJsonBenchItem::FAlterado, "ALTERADO", "timestamp");
        m.Reference("Cidade", &TJsonBenchItem::FCidade, "CIDADE_ID", "integer").Lazy();
    }
};

} // namespace

ZUV_ORM_ENTITY(TJsonBenchCidade)
ZUV_ORM_ENTITY(TJsonBenchItem)

namespace {

void AppendInt(std::string& AOut, std::int64_t AValue) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so 24 are always enough
    // and ec needs no test. to_chars writes no terminating zero, hence the append up to end.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, AValue);
    AOut.append(buf, end);
}

// The hand-written answer: the members straight from the fields, texts escaped by the JSON writer's rules.
void HandWritten(const std::vector<std::shared_ptr<TJsonBenchItem>>& AItems, std::string& AOut) {
    using Vantrel::XData::TJsonValue;
    using Vantrel::XData::TXDataSerializer;
    AOut += "{\"value\":[";
    bool first = true;
    for (const auto& i : AItems) {
        // The comma goes before every element but the first, so an empty list still gives a
        // well-formed {"value":[]}.
        if (!first)
            AOut += ',';
        first = false;
        AOut += "{\"Id\":";
        AppendInt(AOut, i->FId);
        AOut += ",\"Nome\":";
        TJsonValue::WriteString(AOut, i->FNome);
        AOut += ",\"Valor\":";
        AOut += i->FValor.ToString();
        AOut += ",\"Data\":\"";
        AOut += TXDataSerializer::DateToIso(i->FData);
        AOut += "\",\"Ativo\":";
        AOut += i->FAtivo ? "true" : "false";
        AOut += ",\"Obs\":";
        if (i->FObs.HasValue())
            TJsonValue::WriteString(AOut, i->FObs.Value());
        else
            AOut += "null";
        AOut += ",\"Alterado\":\"";
        AOut += TXDataSerializer::DateTimeToIso(i->FAlterado);
        AOut += "\",\"Cidade\":{\"Id\":";
        // Takes the key held by the reference itself and never asks for the Cidade object, which
        // main does not supply.
        AppendInt(AOut, i->FCidade.JoinValue().AsInt64());
        AOut += "}}";
    }
    AOut += "]}";
}

template <class F> double BestOf(int ARounds, F&& AWork) {
    // A start value above any real time, so the first round always replaces it. With ARounds below
    // 1 it would be returned as it is; main keeps the count at 1 or more.
    double best = 1e30;
    for (int r = 0; r < ARounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        AWork();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // Text that is not a number makes atoi return 0, which is raised to 1, so there is always at
    // least one row and one round.
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Limits the explorer to the model that both entities name in their mappings.
    auto explorer = std::make_shared<Platform::Orm::TMappingExplorer>(
        Platform::Orm::TMappingSetup().AddModel("BenchJson"));
    const Vantrel::XData::TXDataSerializer serializer(explorer, 0);

    std::vector<std::shared_ptr<TJsonBenchItem>> items;
    std::vector<Platform::Orm::TObjectRef> refs;
    items.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        auto item = std::make_shared<TJsonBenchItem>();
        item->FId = i + 1;
        // Every tenth name contains quotation marks, so that the escaping of texts is part of what
        // is timed and compared.
        item->FNome = "Contribuinte número " + std::to_string(i) + (i % 10 == 0 ? " \"SA\"" : "");
        // The fraction runs from 10 to 99 and so always has two digits, as numeric(15,2) holds.
        // Row 95 gives "95.15": 95 % 90 is 5, plus 10.
        item->FValor = TDecimal::Parse(std::to_string(i % 100000) + "." + std::to_string(10 + i % 90));
        // Days stop at 28, which exists in every month, so no combination of year, month and day
        // is invalid.
        item->FData = Platform::Rtl::EncodeDate(2020 + i % 5, 1 + i % 12, 1 + i % 28);
        item->FAtivo = i % 3 != 0;
        // Odd rows keep the member empty, so both the text and the null branch are exercised.
        if (i % 2 == 0)
            item->FObs = "Observação da linha " + std::to_string(i);
        item->FAlterado =
            Platform::Rtl::EncodeDateTime(2024, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, 0);
        // Read by its key alone, as a list of the database gives it.
        item->FCidade.State().JoinValue = Platform::Rtl::TValue(1 + i % 50);
        // The reference must be taken before the next line moves item away and leaves it null.
        refs.push_back(Platform::Orm::EntityRef(item));
        items.push_back(std::move(item));
    }

    std::string direct, tree, hand;
    // Each of the three works rebuilds its text from nothing in every round, by assignment or by
    // clear(), so the final comparison sees the output of the last round alone.
    const double tDirect = BestOf(rounds, [&] { direct = serializer.ListToText(refs); });
    const double tTree = BestOf(rounds, [&] {
        Vantrel::XData::TJsonValue list = Vantrel::XData::TJsonValue::Array();
        for (const auto& r : refs)
            list.Add(serializer.ToJson(r));
        Vantrel::XData::TJsonValue body = Vantrel::XData::TJsonValue::Object();
        body.Set("value", std::move(list));
        tree = body.ToString();
    });
    const double tHand = BestOf(rounds, [&] {
        hand.clear();
        HandWritten(items, hand);
    });
    // Times are printed only when the three texts agree, since a faster way that writes something
    // else would prove nothing. The exit code 1 lets a script notice.
    if (direct != hand || tree != hand) {
        std::fprintf(stderr, "the three ways wrote different bytes\n");
        return 1;
    }
    std::printf("JSON of %d entities (%zu bytes), best of %d rounds\n", rows, hand.size(), rounds);
    std::printf("  hand-written loop      %8.1f ms\n", tHand * 1000);
    // The ratio is this way's time over the hand-written one's: 2.00 means twice as long, so lower
    // is better.
    std::printf("  serializer to text     %8.1f ms   ratio %.2f\n", tDirect * 1000, tDirect / tHand);
    std::printf("  through tree of values %8.1f ms   ratio %.2f\n", tTree * 1000, tTree / tHand);
    return 0;
}
