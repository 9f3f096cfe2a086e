// Generates a 50 MB document (records with attributes, text, references, CDATA and comments), then times our
// pull reader, our event parser in pull and in push mode, and xmllint --stream --noout on the same file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include "Zof2.Xml.Parser.h"
#include "Zof2.Xml.Reader.h"

using namespace Zof::Xml;
using TClock = std::chrono::steady_clock;

namespace {

std::string Generate(std::size_t targetBytes) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lancamentos xmlns:z=\"urn:zuv\">\n";
    xml.reserve(targetBytes + 4096);
    for (long i = 0; xml.size() < targetBytes; ++i) {
        xml += "  <z:lancamento id=\"L" + std::to_string(i) + "\" exercicio=\"2024\" situacao=\"aberto\">\n";
        xml += "    <contribuinte cpf=\"123.456.789-0" + std::to_string(i % 10) +
               "\">Jos\xC3\xA9 da Silva &amp; Filhos Ltda.</contribuinte>\n";
        xml += "    <valor moeda=\"BRL\">" + std::to_string(1000 + i % 9000) + ".45</valor>\n";
        xml += "    <descricao><![CDATA[IPTU <parcela " + std::to_string(i % 12 + 1) + ">]]></descricao>\n";
        xml += "    <!-- gerado pelo lote " + std::to_string(i / 1000) + " -->\n";
        xml += "    <endereco logradouro=\"Rua das Ac&#xE1;cias\" numero=\"" + std::to_string(i % 999) + "\"/>\n";
        xml += "  </z:lancamento>\n";
    }
    xml += "</lancamentos>\n";
    return xml;
}

template <class F>
double Seconds(F&& run) {
    auto start = TClock::now();
    run();
    return std::chrono::duration<double>(TClock::now() - start).count();
}

}

int main() {
    const std::size_t size = 50u << 20;
    std::string xml = Generate(size);
    auto path = std::filesystem::temp_directory_path() / "zuv-bench-xml.xml";
    {
        std::ofstream out(path, std::ios::binary);
        out << xml;
    }
    double megabytes = static_cast<double>(xml.size()) / (1 << 20);
    std::cout << "document: " << path << " (" << megabytes << " MB)\n";

    long tokens = 0;
    double reader = Seconds([&] {
        std::ifstream in(path, std::ios::binary);
        TXmlReader r(std::make_shared<TXmlStreamSource>(in), {});
        while (r.Read()) ++tokens;
    });
    long elements = 0;
    double parser = Seconds([&] {
        std::ifstream in(path, std::ios::binary);
        TXmlParser p(in);
        p.Events().OnStartElement.Subscribe([&](TOnStartElementArgs&) { ++elements; });
        p.Parse();
    });
    double push = Seconds([&] {
        TXmlParser p;
        const std::size_t chunk = 64 * 1024;
        for (std::size_t at = 0; at < xml.size(); at += chunk) {
            p.PushBytes(std::string_view(xml).substr(at, chunk), false);
            p.Parse();
        }
        p.PushBytes({}, true);
        p.Parse();
    });
    int rc = 0;
    double xmllint = Seconds([&] {
        std::string command = "xmllint --stream --noout '" + path.string() + "'";
        rc = std::system(command.c_str());
    });
    std::filesystem::remove(path);
    if (rc != 0) {
        std::cerr << "xmllint failed or is not installed (exit " << rc << ")\n";
        return 1;
    }
    auto line = [&](const char* what, double s) {
        std::printf("%-34s %8.3f s  %8.1f MB/s  ratio to xmllint %.2fx\n", what, s, megabytes / s, s / xmllint);
    };
    std::printf("tokens %ld, elements %ld\n", tokens, elements);
    line("TXmlReader.Read (tokens)", reader);
    line("TXmlParser.Parse (pull, events)", parser);
    line("TXmlParser push, 64 KiB chunks", push);
    line("xmllint --stream --noout", xmllint);
    return 0;
}
