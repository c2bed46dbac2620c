// Every concrete process class of the library can be run from the command line: the
// tool's registry builds each class of the process catalogue, apart from the few
// listed below that have no meaning there.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "ProcessCatalogue.h"
#include "Registry.h"

namespace {

using namespace kivimg;

// Classes that cannot run from the command line, with the reason.
const std::map<std::string, std::string> kNotRunnable = {
    // The inner bevel's second pass scales the picture by a light map that only the
    // bevel computes, so on its own it has no input a user holds; inner-bevel runs it.
    {"__CKivPixelFillInnerBevel", "a pass of inner-bevel over the bevel's own light map"},
};

// Adds the class, or when it is none of the catalogued ones (the tool's own subclass
// of a library process), its nearest catalogued base classes.
void AddCatalogued(const std::type_info& type, const std::set<std::string>& catalogued,
                   std::set<std::string>& out) {
    const std::string name = kivtest::ClassName(type);
    if (catalogued.count(name)) {
        out.insert(name);
    } else if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type)) {
        AddCatalogued(*single->__base_type, catalogued, out);
    } else if (const auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
        for (unsigned i = 0; i < multiple->__base_count; ++i)
            AddCatalogued(*multiple->__base_info[i].__base_type, catalogued, out);
    }
}

// The class names the registry builds: every entry with its defaults (a small picture
// for each second image it reads), and once more with each value of each of its enum
// parameters, since a choice may pick the class.
std::set<std::string> RegisteredClasses(const std::set<std::string>& catalogued) {
    std::set<std::string> out;
    const auto picture = std::make_shared<CKivObjImage>(4, 4, 32);
    for (const ProcessEntry& e : Processes()) {
        ParamValues values = DefaultValues(e);
        for (const Param& p : e.params)
            if (p.type == ParamType::Image) values.m_images[p.name] = picture;
        const auto add = [&] {
            const auto process = e.make(values);
            if (!process) return;
            const CKivInterfacePixelProcess& made = *process;
            AddCatalogued(typeid(made), catalogued, out);
        };
        add();
        for (const Param& p : e.params) {
            if (p.type != ParamType::Enum) continue;
            for (const std::string& choice : p.choices) {
                values.m_raw[p.name] = choice;
                add();
            }
            values.m_raw.erase(p.name);
        }
    }
    return out;
}

TEST(RegistryCoverage, EveryCataloguedProcessClassIsRegistered) {
    kivtest::CatalogueInputs in;
    std::map<std::string, std::string> catalogued;  // class -> catalogue entry
    for (const kivtest::CatalogueEntry& c : kivtest::ProcessCatalogue())
        catalogued.emplace(kivtest::ClassName(*c.Make(in)), c.name);
    std::set<std::string> names;
    for (const auto& [name, entry] : catalogued) names.insert(name);
    const std::set<std::string> registered = RegisteredClasses(names);
    for (const auto& [name, entry] : catalogued) {
        if (kNotRunnable.count(name)) continue;
        EXPECT_TRUE(registered.count(name))
            << name << " (catalogue entry \"" << entry << "\") has no kivimg registry entry";
    }
    // The exceptions name catalogued classes that the tool indeed does not register.
    for (const auto& [name, why] : kNotRunnable) {
        EXPECT_TRUE(names.count(name)) << name << " is listed but not catalogued";
        EXPECT_FALSE(registered.count(name)) << name << " is registered, yet listed as " << why;
    }
}

}  // namespace
