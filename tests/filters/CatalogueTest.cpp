// The process catalogue the sweeps iterate holds every concrete process class the
// public headers declare, so a new process cannot be left out of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ProcessCatalogue.h"

namespace kivtest {
namespace {

struct DeclaredClass {
    std::set<std::string> bases;
    bool abstract = false;  // declares a pure virtual member
};

// Every exported class of the public headers with its public bases.
std::map<std::string, DeclaredClass> DeclaredClasses(const std::filesystem::path& headers) {
    std::map<std::string, DeclaredClass> out;
    const std::regex head(R"(class\s+KIV_API\s+(\w+)\s*(?:final\s*)?(?::([^{;]*))?\{)");
    const std::regex base(R"(public\s+(\w+))");
    for (const auto& file : std::filesystem::directory_iterator(headers)) {
        std::ifstream in(file.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator m(s.begin(), s.end(), head), end; m != end; ++m) {
            DeclaredClass& c = out[(*m)[1]];
            const std::string bases = (*m)[2];
            for (std::sregex_iterator b(bases.begin(), bases.end(), base); b != end; ++b)
                c.bases.insert((*b)[1]);
            // The body: up to the brace that closes the one after the bases.
            std::size_t at = static_cast<std::size_t>(m->position() + m->length()), depth = 1, from = at;
            for (; at < s.size() && depth > 0; ++at) depth += s[at] == '{' ? 1 : s[at] == '}' ? -1 : 0;
            c.abstract =
                std::regex_search(s.substr(from, at - from), std::regex(R"(\)\s*(const\s*)?=\s*0\s*;)"));
        }
    }
    return out;
}

bool IsProcess(const std::map<std::string, DeclaredClass>& all, const std::string& name) {
    if (name == "CKivInterfacePixelProcess") return true;
    const auto it = all.find(name);
    if (it == all.end()) return false;
    for (const std::string& b : it->second.bases)
        if (IsProcess(all, b)) return true;
    return false;
}

TEST(Catalogue, HoldsEveryConcretePublicProcessClass) {
    const auto declared =
        DeclaredClasses(std::filesystem::path(KIV_SOURCE_TREE) / "include" / "KivImageTransform");
    // Bases that hosts and the shaped gradients derive from; they paint nothing themselves.
    const std::set<std::string> bases = {"CKivSinglePixelProcessBase", "CKivPixelBackupProcess",
                                         "CKivPixelWholeImageBase", "CKivGradientBase"};
    CatalogueInputs in;
    std::set<std::string> catalogued;
    for (const CatalogueEntry& e : ProcessCatalogue()) {
        const Process p = e.Make(in);
        const CKivInterfacePixelProcess& process = *p;
        catalogued.insert(ClassName(process));
    }
    int processes = 0;
    for (const auto& [name, c] : declared) {
        if (!IsProcess(declared, name) || c.abstract || bases.count(name)) continue;
        ++processes;
        EXPECT_TRUE(catalogued.count(name)) << name << " has no entry in the process catalogue";
    }
    EXPECT_GT(processes, 50);  // the headers were found and read
}

// Every library process with a row path takes it when run as itself, and a host
// subclass of it does not.
TEST(Catalogue, EveryRowPathIsCertifiedByItsOwnClass) {
    CatalogueInputs in;
    for (const CatalogueEntry& e : ProcessCatalogue()) {
        const Process p = e.Make(in), host = e.Make(in, true);
        if (!dynamic_cast<CKivRowProcess*>(p.get())) continue;
        EXPECT_NE(FindRowPath(*p), nullptr) << e.name;
        EXPECT_EQ(FindRowPath(*host), nullptr) << e.name;
    }
}

}  // namespace
}  // namespace kivtest
