// The base of the IPTU service and thread tests: one database of the current schema per test, the services from
// the container as the windows get them, and short questions to the database.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Zuv.Iptu.Sql.h"
#include "Zuv.Iptu.Testing.h"

class TIptuTeste : public ::testing::Test {
protected:
    Zuv::Iptu::Testing::TIptuAmbiente Amb;

    template <class I>
    std::shared_ptr<I> Servico() {
        return Platform::Di::GlobalContainer().Resolve<I>();
    }
    Platform::Rtl::TValue Valor(const std::string& ASql, const Zuv::Iptu::Sql::TParametros& AParams = {}) {
        return Zuv::Iptu::Sql::Valor(*Amb.Conexao(), ASql, AParams);
    }
    int Inteiro(const std::string& ASql, const Zuv::Iptu::Sql::TParametros& AParams = {}) {
        return Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), ASql, AParams);
    }
    std::string Texto(const std::string& ASql, const Zuv::Iptu::Sql::TParametros& AParams = {}) {
        const auto v = Valor(ASql, AParams);
        return v.IsNull() ? std::string("<null>") : v.AsString();
    }
    void Executar(const std::string& ASql, const Zuv::Iptu::Sql::TParametros& AParams = {}) {
        Zuv::Iptu::Sql::Executar(*Amb.Conexao(), ASql, AParams);
    }
    std::vector<Vantrel::Core::THeadlessDialogForm::RShownBox> Caixas() { return Amb.Dialogos().Shown(); }
    // The texts of the boxes shown so far, in order.
    std::vector<std::string> Mensagens() {
        std::vector<std::string> textos;
        for (const auto& caixa : Caixas())
            textos.push_back(caixa.Message);
        return textos;
    }
};
