// The payment slip's codes: check digits, the collection agreement of a slip, the slip's barcode and typed
// line (collection layout for "FEBRABAN" agreements, the bank's slip for "BACEN" ones) and the bank look-ups.
#pragma once
#include <memory>
#include <string>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Persistence {
template <class T> class IDAO;
}
namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::Model {
class TDam;
class TConvenio;
} // namespace Zuv::Model

namespace Zuv::Dam {

// Reading the value of an empty nullable member that a computation needs.
ZUV_DECLARE_EXCEPTION(ENullConvertException, Platform::Rtl::Exception)

class TFuncoes {
public:
    TFuncoes() = delete;
    // Weights 2, 1, 2, ... from the right, products above 9 count as the sum of their digits; 0 for a
    // remainder 0, else 10 minus it. EConvertError on a character that is not a digit.
    static std::string DigitoModulo10(const std::string& _codigo);
    // Weights 2 to 9 from the right, again from 2; 11 minus the remainder, 0 when that is 10 or 11.
    static std::string DigitoModulo11(const std::string& _codigo);
};

class TFuncoesConvenio {
public:
    TFuncoesConvenio() = delete;
    // The agreement id of a revenue code, 0 when the code is missing or has no agreement.
    static int id_convenio(int id_receita);
    static int id_convenio(int id_receita, Vantrel::Persistence::IDAO<void>& DAO);
    // The agreement of the first of the slip's five revenue lines whose code has one; 0 when none has.
    static int id_convenio(const Zuv::Model::TDam& dam);
    static int id_convenio(const Zuv::Model::TDam& dam, Vantrel::Persistence::IDAO<void>& DAO);
};

// Without a data-access object the calling thread's default one is used; the IPTU issuing thread passes its
// own so that the agreement is read on the thread's connection. A slip whose agreement is missing or of
// another kind gets empty texts.
class TFuncoesCodigoBarra {
public:
    TFuncoesCodigoBarra() = delete;
    static std::string CodigoBarra(const Zuv::Model::TDam& ADam);
    static std::string CodigoBarra(const Zuv::Model::TDam& ADam, Vantrel::Persistence::IDAO<void>& DAO);
    // Every blank of the typed line becomes ASeparador; the collection typed line is cut from the slip's
    // stored CodigoBarras, so writers store the barcode first.
    static std::string LinhaDigitavel(const Zuv::Model::TDam& ADam, const std::string& ASeparador);
    static std::string LinhaDigitavel(const Zuv::Model::TDam& ADam, const std::string& ASeparador,
                                      Vantrel::Persistence::IDAO<void>& DAO);

    // The 44-digit collection barcode; the municipality's CNPJ is read through the DAO for segment "9". A
    // slip id beyond six digits is written whole; a product, segment or value kind other than one digit, a
    // company code beyond four digits, a CNPJ without eight leading digits or a value beyond eleven digits of
    // cents is refused, since it would move the fields the bank reads.
    static std::string CodigoBarraFEBRABAN(const Zuv::Model::TDam& ADam,
                                           const Zuv::Model::TConvenio* AConvenio,
                                           Vantrel::Persistence::IDAO<void>& DAO);
    // The same with the municipality's CNPJ given.
    static std::string CodigoBarraFEBRABAN(const Zuv::Model::TDam& ADam,
                                           const Zuv::Model::TConvenio* AConvenio,
                                           const std::string& ACnpjMunicipio);
    static std::string LinhaDigitavelFEBRABAN(const Zuv::Model::TDam& ADam);
    // Four blocks of 11 digits, each followed by "-" and its digit (modulo 11 for the value kinds "8" and
    // "9", else modulo 10), joined by single blanks. A code that is not 44 digits with a right general digit
    // is refused.
    static std::string LinhaDigitavelFEBRABAN(const std::string& ACodigoBarra);
    // 44 digits whose fourth is the general digit of the other 43.
    static bool DigitoGeralFEBRABANConfere(const std::string& ACodigoBarra);
    static std::string CodigoBarraBACEN(const Zuv::Model::TDam& ADam, const Zuv::Model::TConvenio* AConvenio,
                                        Vantrel::Persistence::IDAO<void>& DAO);
    static std::string LinhaDigitavelBACEN(const Zuv::Model::TDam& ADam,
                                           const Zuv::Model::TConvenio* AConvenio,
                                           Vantrel::Persistence::IDAO<void>& DAO);
    // AKind "CODIGO_BARRA" or "LINHA_DIGITAVEL"; any other kind gives an empty text.
    static std::string GerarTituloBACEN(const std::string& AKind, const Zuv::Model::TDam& ADam,
                                        const Zuv::Model::TConvenio* AConvenio,
                                        Vantrel::Persistence::IDAO<void>& DAO);
};

class TFuncoesBanco {
public:
    TFuncoesBanco() = delete;
    // The bank's clearing code, or an empty text.
    static std::string CodigoFebraban(int AIdBanco);
    static std::string CodigoFebraban(int AIdBanco, Vantrel::Persistence::IDAO<void>& DAO);
    // The id of the one bank with this code, or 0.
    static int IdBanco(const std::string& ACodigoFebraban);
    static int IdBanco(const std::string& ACodigoFebraban, Vantrel::Persistence::IDAO<void>& DAO);
};

// The accumulated SELIC rate of the late charges. Both routines count the months strictly after the due month
// and strictly before the payment month; without a connection the calling thread's connection is used.
class TFuncoesSelic {
public:
    TFuncoesSelic() = delete;
    // 1 plus the sum of the monthly rates of those months, in percent.
    static Platform::Rtl::TDecimal
    selic_acumulada(Platform::Rtl::TDateTime data_vencimento, Platform::Rtl::TDateTime data_pagamento,
                    std::shared_ptr<Platform::Db::IDBConnection> AConexao = nullptr);
    // How many of those months have no row in the SELIC table.
    static int selic_falta_mes(Platform::Rtl::TDateTime data_vencimento,
                               Platform::Rtl::TDateTime data_pagamento,
                               std::shared_ptr<Platform::Db::IDBConnection> AConexao = nullptr);
};

} // namespace Zuv::Dam
