// The per-user configuration document as JSON text, written and read back.
#include "UUsuarioConf.h"

#include <charconv>
#include "Vantrel.XData.Json.h"

namespace Zuv::App {

using Vantrel::XData::TJsonValue;

// Writes each member even when it is 0 or empty, under the names LerSecaoDirf looks up. A name
// changed on one side only would make the stored value read back as missing.
std::string TUsuarioConfJson::ToJson() const {
    TJsonValue dirf = TJsonValue::Object();
    dirf.Set("AnoReferencia", TJsonValue::Integer(Dirf.AnoReferencia));
    dirf.Set("ResponsavelCPF", TJsonValue::String(Dirf.ResponsavelCPF));
    dirf.Set("ResponsavelNome", TJsonValue::String(Dirf.ResponsavelNome));
    dirf.Set("ResponsavelDDD", TJsonValue::String(Dirf.ResponsavelDDD));
    dirf.Set("ResponsavelTelefone", TJsonValue::String(Dirf.ResponsavelTelefone));
    TJsonValue documento = TJsonValue::Object();
    documento.Set("Dirf", std::move(dirf));
    return documento.ToString();
}

namespace {

// Returns false at the first member of a wrong type, when ADirf may already be partly filled, so
// the caller has to drop it. A missing member is no error and keeps its default.
bool LerSecaoDirf(const TJsonValue& ASecao, TConfDirfJson& ADirf) {
    if (!ASecao.IsObject())
        return false;
    if (const TJsonValue* ano = ASecao.Find("AnoReferencia")) {
        if (!ano->IsNumber())
            return false;
        const std::string& texto = ano->Text();
        const auto [fim, erro] =
            std::from_chars(texto.data(), texto.data() + texto.size(), ADirf.AnoReferencia);
        // The whole text must be used up: "2024" is taken, "2024.5" stops at the dot and is
        // refused, and a number too large for int sets erro.
        if (erro != std::errc() || fim != texto.data() + texto.size())
            return false;
    }
    for (const auto& [nome, campo] : {std::pair{"ResponsavelCPF", &ADirf.ResponsavelCPF},
                                      std::pair{"ResponsavelNome", &ADirf.ResponsavelNome},
                                      std::pair{"ResponsavelDDD", &ADirf.ResponsavelDDD},
                                      std::pair{"ResponsavelTelefone", &ADirf.ResponsavelTelefone}}) {
        const TJsonValue* valor = ASecao.Find(nome);
        if (!valor)
            continue;
        if (!valor->IsString())
            return false;
        *campo = valor->Text();
    }
    return true;
}

} // namespace

std::unique_ptr<TUsuarioConfJson> TUsuarioConfJson::FromJson(std::string_view AText) {
    auto documento = std::make_unique<TUsuarioConfJson>();
    const auto valor = TJsonValue::ParseLenient(AText);
    if (!valor || !valor->IsObject())
        return documento;
    const TJsonValue* secao = valor->Find("Dirf");
    // Read into a local first: with a valid year but a numeric ResponsavelDDD, the year is dropped
    // too and documento keeps 0 and empty texts.
    TConfDirfJson dirf;
    if (secao && LerSecaoDirf(*secao, dirf))
        documento->Dirf = std::move(dirf);
    return documento;
}

} // namespace Zuv::App
