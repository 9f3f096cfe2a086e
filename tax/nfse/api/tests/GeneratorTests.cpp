// The record generator refuses a declaration it does not understand, naming the line and the reason.
#include <gtest/gtest.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the Python record generator in child processes and checks its exit code, its output and the
// files it leaves. Every test works in a temporary folder that is created before it and removed
// after it. Two paths lead to the shared process runner: one starts the generator's own command
// line, the other imports its parser into a small script that reads many declarations in one go.
// The refusal test needs them in that order, because its command-line check reuses the first
// declaration the batch run wrote.
struct TRun {
    // Stays -1 when the process could not be started or did not exit normally, a value no real
    // exit status (0 to 255) can take.
    int ExitCode = -1;
    std::string Output;
};

class NfseRecordGenerator : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Tests within one
        // process share the path, so each must leave it removed for the next.
        FFolder = fs::temp_directory_path() / ("zuv-gen-api-records-" + std::to_string(::getpid()));
        fs::create_directories(FFolder);
    }
    void TearDown() override {
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the teardown.
        std::error_code ignored;
        fs::remove_all(FFolder, ignored);
    }

    TRun Generate(const fs::path& ADecl) const {
        return Run(std::string(ZUV_GEN_API_RECORDS) + " " + ADecl.string() + " " +
                   (FFolder / "out").string());
    }

    // One interpreter reads every declaration (its start-up is the slow part): one line per file, its number,
    // a tab and the generator's refusal, or "accepted".
    std::vector<std::string> Refusals(const std::vector<std::string>& ATexts) const {
        std::string files;
        for (std::size_t i = 0; i < ATexts.size(); ++i) {
            // The number in the name is the index in the given texts; the caller rebuilds
            // "faulty3.decl" from it to check that a refusal names its own file.
            const fs::path decl = FFolder / ("faulty" + std::to_string(i) + ".decl");
            // The stream is a temporary, closed at the end of this statement, so the text is on
            // disk before the interpreter opens it.
            std::ofstream(decl) << ATexts[i];
            files += " " + decl.string();
        }
        // The first argument is the generator's folder, put on the import path; the rest are the
        // declarations. Switching bytecode off keeps Python from writing a cache beside the
        // generator. Only DeclError is caught, so any other exception ends the script and the
        // declarations after it get no line.
        const std::string script =
            "import sys; sys.dont_write_bytecode = True; sys.path.insert(0, sys.argv[1])\n"
            "import gen_api_records as g\n"
            "for i, f in enumerate(sys.argv[2:]):\n"
            "    try:\n"
            "        g.parse(f); print(f'{i}\\taccepted')\n"
            "    except g.DeclError as e:\n"
            "        print(f'{i}\\t{e}')\n";
        const fs::path runner = FFolder / "refusals.py";
        std::ofstream(runner) << script;
        const TRun run =
            Run(runner.string() + " " + fs::path(ZUV_GEN_API_RECORDS).parent_path().string() + files);
        // One slot per text, filled by number and not by order of arrival. A declaration without a
        // line keeps an empty string, which the test then reports as a mismatch for that case
        // alone.
        std::vector<std::string> out(ATexts.size());
        std::size_t start = 0;
        while (start < run.Output.size()) {
            std::size_t end = run.Output.find('\n', start);
            // The last line may lack its newline; it then runs to the end of the output.
            if (end == std::string::npos)
                end = run.Output.size();
            const std::string line = run.Output.substr(start, end - start);
            const std::size_t tab = line.find('\t');
            // Lines without a tab, such as those of a traceback, are no results and are passed
            // over.
            if (tab != std::string::npos) {
                const std::size_t index = std::stoul(line.substr(0, tab));
                if (index < out.size())
                    out[index] = line.substr(tab + 1);
            }
            start = end + 1;
        }
        return out;
    }

    static TRun Run(const std::string& AArguments) {
        // Error output is joined to standard output, so refusals and tracebacks both end up in the
        // text the tests search.
        const std::string command = std::string(ZUV_PYTHON) + " " + AArguments + " 2>&1";
        TRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return run;
        std::array<char, 512> buffer{};
        // A read of 0 bytes means the end of the output. Draining the pipe before closing it keeps
        // the child from blocking on a full pipe.
        while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
            run.Output.append(buffer.data(), n);
        const int status = ::pclose(pipe);
        // pclose returns a wait status, not the exit code, so the code has to be extracted; an end
        // by signal has none and gives -1.
        run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    fs::path FFolder;
};

} // namespace

TEST_F(NfseRecordGenerator, RefusesWhatItDoesNotUnderstandWithTheLine) {
    struct Case {
        const char* name;
        std::string decl;
        std::string where, reason;
    };
    const std::string good = "record TA\n  a A text always\n";
    // Comment and blank lines count towards the line number, as the cases with "# comment" and
    // with the empty line before "list" show. The endless creation spans two records, so only the
    // colon after the file name is checked there. The unknown type must stay first, since
    // faulty0.decl is used again below.
    const std::vector<Case> cases{
        {"unknown type", good + "record TB\n  b B decimal always\n", ":4:", "unknown type 'decimal'"},
        {"unknown record", good + "record TB\n  b B TMissing assigned\n", ":4:", "unknown type 'TMissing'"},
        {"unknown record after as", good + "record TB as TMissing\n", ":3:", "unknown record 'TMissing'"},
        {"duplicate member", "record TA\n  a A text always\n  # comment\n  a B int32 always\n",
         ":4:", "duplicate member 'a'"},
        {"duplicate property", "record TA\n  a A text always\n  b A int32 always\n",
         ":3:", "duplicate property 'A'"},
        {"accessor clash", "record TA\n  a X text hasvalue\n  b XHasValue flag always\n", ":3:", "clashes"},
        {"duplicate class", good + "\nlist TA text\n", ":4:", "already declared on line 1"},
        {"unknown written rule", "record TA\n  a A text sometimes\n",
         ":2:", "unknown written rule 'sometimes'"},
        {"scalar created", "record TA\n  a A text created\n", ":2:", "'always' or 'hasvalue'"},
        {"record written always", good + "record TB\n  b B TA always\n", ":4:", "'created' or 'assigned'"},
        {"member outside a record", "list L text\n  a A text always\n", ":2:", "outside a record"},
        {"unknown statement", good + "struct TB\n", ":3:", "unknown statement 'struct'"},
        {"short member line", "record TA\n  a A text\n",
         ":2:", "expected '<member> <Property> <type> <written>'"},
        {"bad property name", "record TA\n  a 9A text always\n", ":2:", "not a valid property name"},
        {"keyword property", "record TA\n  a delete text always\n", ":2:", "not a valid property name"},
        {"member name with a quote", "record TA\n  a\"b A text always\n",
         ":2:", "not a valid JSON member name"},
        {"unknown list element", "list L TNone\n" + good, ":1:", "unknown element type 'TNone'"},
        {"members after as", good + "record TB as TA\n  b B text always\n",
         ":4:", "declares none of its own"},
        {"empty record", "record TA\nrecord TB\n  b B text always\n", ":1:", "has no members"},
        {"endless creation", "record TA\n  b B TB created\nrecord TB\n  a A TA created\n", ":",
         "without end"},
        {"reserved class name", "record TJsonConverter\n  a A text always\n", ":1:", "reserved"},
    };
    std::vector<std::string> texts;
    for (const auto& c : cases)
        texts.push_back(c.decl);
    const std::vector<std::string> refusals = Refusals(texts);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const std::string& refusal = refusals[i];
        EXPECT_NE(std::string::npos, refusal.find("faulty" + std::to_string(i) + ".decl" + c.where))
            << c.name << ": " << refusal;
        EXPECT_NE(std::string::npos, refusal.find(c.reason)) << c.name << ": " << refusal;
    }

    // Refused on the command line, the generator fails and writes nothing.
    const TRun run = Generate(FFolder / "faulty0.decl");
    EXPECT_EQ(1, run.ExitCode) << run.Output;
    EXPECT_NE(std::string::npos, run.Output.find("unknown type 'decimal'")) << run.Output;
    EXPECT_FALSE(fs::exists(FFolder / "out" / "VantrelApiDtos.h"));
}

// Runs the real declaration through the command line; the check covers success and the presence of
// the files, not their content.
TEST_F(NfseRecordGenerator, TheModulesDeclarationGeneratesItsFourFiles) {
    const TRun run = Generate(ZUV_API_RECORDS_DECL);
    EXPECT_EQ(0, run.ExitCode) << run.Output;
    for (const char* file :
         {"VantrelApiDtos.h", "VantrelApiDtos.cpp", "VantrelApiJson.h", "VantrelApiJson.cpp"})
        EXPECT_TRUE(fs::exists(FFolder / "out" / file)) << file;
}
