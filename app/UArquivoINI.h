// The connection settings file "config.ini" (section, keys and values scrambled) and the per-user preferences
// file "profile.ini", both in the program's folder.
#pragma once
#include <memory>
#include <string>

namespace Platform::Rtl {
class TMemIniFile;
}

namespace Zuv::App {

// What is wrong with the text of a settings file ("a linha 3 não é uma seção nem um valor"); empty when every
// line is blank, a comment, a section or a key with its value.
std::string ProblemaFormatoIni(const std::string& AConteudo);

// Reads "config.ini" at construction, writing the defaults first when the file is missing; Salvar writes the
// five values back. The file holds the database password, so it is always written readable by its owner only.
// The program's start refuses a damaged file (Problema) before anything reads it, so it is never written
// over.
class TArquivoINI {
public:
    static constexpr const char* Secao = "Conexao";
    static constexpr int PortaPadrao = 3055;

    TArquivoINI();
    // The file at a given path (the program's folder + "config.ini" by default).
    explicit TArquivoINI(const std::string& AFilePath);
    ~TArquivoINI();
    TArquivoINI(const TArquivoINI&) = delete;
    TArquivoINI& operator=(const TArquivoINI&) = delete;

    void Salvar();
    const std::string& FilePath() const;

    std::string HostName;
    std::string Folder;
    int Port = PortaPadrao;
    std::string User;
    std::string Password;

    // The path of "config.ini" in the program's folder.
    static std::string DefaultFilePath();
    // What is wrong with an existing file (cut, garbage, a value missing or unreadable, a port that is no
    // number); empty when it holds the five values.
    static std::string Problema(const std::string& AFilePath);

private:
    void Load();
    std::string ReadScrambled(const std::string& AKey) const;
    void WriteScrambled(const std::string& AKey, const std::string& AValue);

    std::unique_ptr<Platform::Rtl::TMemIniFile> FArquivo;
};

// "profile.ini": one plain section per user with the key "PathUltimoBackup".
class TArquivoINI_Preferencias {
public:
    explicit TArquivoINI_Preferencias(const std::string& AUsuario);
    ~TArquivoINI_Preferencias();
    TArquivoINI_Preferencias(const TArquivoINI_Preferencias&) = delete;
    TArquivoINI_Preferencias& operator=(const TArquivoINI_Preferencias&) = delete;

    void Salvar();

    std::string PathUltimoBackup;

private:
    std::unique_ptr<Platform::Rtl::TMemIniFile> FArquivo;
    std::string FUsuario;
};

} // namespace Zuv::App
