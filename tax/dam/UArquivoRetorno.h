// Return files of the municipal collection in the layout "RCB001 (150)": the frame check, the header and one
// record per payment, with the DAM's id, due date and value read back out of its collection barcode.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform.Di.Types.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace Zuv::Dam {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

enum class TLayoutType { arRCB001 };

struct RInfoHeader {
    std::string BancoCodigo;
    std::string BancoNome;
    std::string EmpresaNome;
    std::string ConvenioNumero;
    int QtdRegistros = 0;
    std::string ArquivoDataGeracao; // "dd.mm.yyyy", as the file writes it
    std::string ArquivoNumeroSequencial;
    std::string ArquivoVersaoLeiaute;
    std::string ArquivoConteudo;
};

struct RInfoRegistro {
    std::string RegistroTipo;
    int RegistroSequencial = 0;
    int id_dam = 0; // 0 when the barcode was not made by this system
    TDateTime data_vencimento;
    TDateTime data_pagamento;
    TDecimal valor_dam;
    TDecimal valor_recebido;
    std::string conteudo;
    std::string erro; // empty for a usable record
};

// A layout of return files. Call setFile or setConteudo, then IsValidLayout; only when it is true,
// getInfoHeader and getRegistros.
class IArquivoRetornoLayout {
public:
    virtual ~IArquivoRetornoLayout() = default;
    // Loads the file's lines (the bytes as the bank wrote them) and clears the last error.
    virtual void setFile(const std::string& FileName) = 0;
    // The lines of a return kept in the database (UTF-8 text); clears the file name and the last error.
    virtual void setConteudo(const std::string& Conteudo) = 0;
    virtual std::string getFileFilter() = 0;
    virtual std::string getName() = 0;
    // The frame: header, trailer and line count; on failure getError tells which line is wrong and how.
    virtual bool IsValidLayout() = 0;
    virtual std::string getError() = 0;
    virtual RInfoHeader getInfoHeader() = 0;
    // One record per detail line, usable or with its error; never raises for the content of a line. The error
    // names the line of the file, the field and what is wrong with it; the fields after the first that does
    // not read stay empty.
    virtual std::vector<RInfoRegistro> getRegistros() = 0;
    // The lines between header and trailer that are no detail of the layout and give no record, as
    // "linha 4 (código "H")", in file order.
    virtual std::vector<std::string> getLinhasIgnoradas() = 0;
};

class TArquivoRetornoFactory : public IArquivoRetornoLayout {
public:
    void setFile(const std::string& FileName) override;
    void setConteudo(const std::string& Conteudo) override;

    static std::vector<TLayoutType> getRegisteredLayouts();
    // Null for a layout without a class.
    static std::shared_ptr<IArquivoRetornoLayout> getLayout(TLayoutType LayoutType);
    // The first registered layout whose name is exactly LayoutName; null when none is.
    static std::shared_ptr<IArquivoRetornoLayout> getLayout(const std::string& LayoutName);

protected:
    std::string FFileName;
    std::vector<std::string> FConteudo; // Windows-1252 bytes, one line each
    std::string FError;
};

class TArquivoRetornoRCB001 : public TArquivoRetornoFactory {
public:
    std::string getFileFilter() override { return "Leiaute RCB001|*.ret|Todos os Arquivos|*.*"; }
    std::string getName() override { return "RCB001 (150)"; }
    bool IsValidLayout() override;
    std::string getError() override { return FError; }
    RInfoHeader getInfoHeader() override;
    std::vector<RInfoRegistro> getRegistros() override;
    std::vector<std::string> getLinhasIgnoradas() override;

    // One detail line (Windows-1252 bytes) read as getRegistros reads it; ANumeroLinha is its line in the
    // file, named by the error. The import reads a stored line again with it before the line may settle a
    // slip.
    static RInfoRegistro LerRegistro(const std::string& ALinha, std::size_t ANumeroLinha);
};

} // namespace Zuv::Dam

ZUV_DI_INTERFACE(Zuv::Dam::IArquivoRetornoLayout, "UArquivoRetorno.IArquivoRetornoLayout",
                 "{AC436230-06B4-448F-B4D9-EAA0F4545E3E}")
