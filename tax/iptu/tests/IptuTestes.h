// The base of the IPTU service and thread tests: one database of the current schema per test, the services
// from the container as the windows get them, and short questions to the database.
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

    template <class I> std::shared_ptr<I> Servico() { return Platform::Di::GlobalContainer().Resolve<I>(); }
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
    // The ids of a batch's assessments, in key order.
    std::vector<int> Ids(int ALote) {
        std::vector<int> ids;
        for (const auto& v :
             Zuv::Iptu::Sql::Coluna(*Amb.Conexao(),
                                    "SELECT ID_LANCAMENTO FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :L "
                                    "ORDER BY ID_LANCAMENTO",
                                    {{"L", Platform::Rtl::TValue(ALote)}}))
            ids.push_back(v.AsInteger());
        return ids;
    }
    // Sets an assessment's status as another station would.
    void Status(int AIdLancamento, const char* AStatus) {
        Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = :S WHERE ID_LANCAMENTO = :ID",
                 {{"S", Platform::Rtl::TValue(AStatus)}, {"ID", Platform::Rtl::TValue(AIdLancamento)}});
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
