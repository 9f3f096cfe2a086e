// Generates a 50 MB document (records with attributes, text, references, CDATA and comments), then times our
// pull reader, our event parser in pull and in push mode, and xmllint --stream --noout on the same file; then
// loads the whole document into our DOM and into libxml2's tree, each in a child process of its own, and
// prints the processor time and peak memory of each (best of three interleaved rounds) and their ratios.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include "Zof2.Xml.Classes.h"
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
        xml += "    <endereco logradouro=\"Rua das Ac&#xE1;cias\" numero=\"" + std::to_string(i % 999) +
               "\"/>\n";
        xml += "  </z:lancamento>\n";
    }
    xml += "</lancamentos>\n";
    return xml;
}

template <class F> double Seconds(F&& run) {
    auto start = TClock::now();
    run();
    return std::chrono::duration<double>(TClock::now() - start).count();
}

struct TLoad {
    double Seconds = 0;
    double PeakMegabytes = 0;
    long Elements = 0;
};

long CountElements(const Zof::Xml::TXNode* node) {
    long count = node->IsElement() ? 1 : 0;
    for (auto* child : *node)
        count += CountElements(child);
    return count;
}

long CountElements(xmlNodePtr node) {
    long count = 0;
    for (; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE)
            count += 1 + CountElements(node->children);
    return count;
}

// Runs the load in a child process so that its peak resident size is its own; the document text is already in
// the parent's memory and is shared with the child, so the peak above the child's start is what the load
// took.
template <class F> TLoad LoadInChild(F&& load) {
    int pipes[2];
    if (pipe(pipes) != 0)
        std::exit(2);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipes[0]);
        struct rusage before {};
        getrusage(RUSAGE_SELF, &before);
        TLoad result;
        result.Elements = load();
        struct rusage after {};
        getrusage(RUSAGE_SELF, &after);
        // Processor time (user and system), so that time the machine gives to other work is not counted.
        auto seconds = [](const struct rusage& r) {
            return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
                   static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
        };
        result.Seconds = seconds(after) - seconds(before);
        result.PeakMegabytes = static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024.0;
        if (write(pipes[1], &result, sizeof result) != static_cast<ssize_t>(sizeof result))
            _exit(3);
        _exit(0);
    }
    close(pipes[1]);
    TLoad result;
    if (read(pipes[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result))
        std::exit(4);
    close(pipes[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

// The best run's time, with the peak memory of that run.
void Keep(TLoad& best, int round, const TLoad& run) {
    if (round == 0 || run.Seconds < best.Seconds)
        best = run;
}

} // namespace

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
        while (r.Read())
            ++tokens;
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
    // The text is copied once here so that neither loader's numbers include reading the file.
    auto loadDom = [&] {
        Zof::Xml::TXDocument document;
        document.LoadXml(xml);
        return CountElements(&document);
    };
    auto loadLibxml = [&] {
        xmlDocPtr document =
            xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_HUGE);
        if (!document)
            return -1L;
        long count = CountElements(xmlDocGetRootElement(document));
        xmlFreeDoc(document);
        return count;
    };
    // Interleaved rounds, so that a change in the machine's load weighs on both alike.
    TLoad dom, libxml;
    for (int round = 0; round < 3; ++round) {
        Keep(dom, round, LoadInChild(loadDom));
        Keep(libxml, round, LoadInChild(loadLibxml));
    }
    std::filesystem::remove(path);
    if (rc != 0) {
        std::cerr << "xmllint failed or is not installed (exit " << rc << ")\n";
        return 1;
    }
    auto line = [&](const char* what, double s) {
        std::printf("%-34s %8.3f s  %8.1f MB/s  ratio to xmllint %.2fx\n", what, s, megabytes / s,
                    s / xmllint);
    };
    std::printf("tokens %ld, elements %ld\n", tokens, elements);
    line("TXmlReader.Read (tokens)", reader);
    line("TXmlParser.Parse (pull, events)", parser);
    line("TXmlParser push, 64 KiB chunks", push);
    line("xmllint --stream --noout", xmllint);
    std::printf(
        "DOM load: TXDocument.LoadXml %.3f s, %.0f MB peak (%ld elements); libxml2 xmlReadMemory %.3f s, "
        "%.0f MB peak (%ld elements)\n",
        dom.Seconds, dom.PeakMegabytes, dom.Elements, libxml.Seconds, libxml.PeakMegabytes, libxml.Elements);
    std::printf("DOM load ratio to libxml2: time %.2fx, memory %.2fx\n", dom.Seconds / libxml.Seconds,
                dom.PeakMegabytes / libxml.PeakMegabytes);
    return dom.Elements == libxml.Elements ? 0 : 1;
}
