// A fixture over the tests' database with empty security and log tables at schema version 58.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "AppTestEnvironment.h"
#include "uShellInterfaces.h"
#include "Vantrel.Utils.Dialog.h"

namespace AppTest {

class TLoginFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<Zuv::App::IUserManager> Users();
    const std::shared_ptr<Vantrel::Core::THeadlessDialogForm>& Form() const { return FForm; }
    // Rows written with the digests the access control computes.
    void AddGroup(const std::string& AGrupo, const std::string& AAdministrativo);
    void AddUser(const std::string& AUsuario, const std::string& ASenha, const std::string& AGrupos,
                 const std::string& ASituacao = "A", const std::string& AProximoAcesso = "N");
    static int Scalar(const std::string& ASql);
    static std::string Text(const std::string& ASql);
    static void SetHost(const std::string& AHost);

private:
    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> FForm;
};

} // namespace AppTest
