// The catalogue of the library's pixel processes for the sweeps that run every one of
// them (no exception, extreme parameters, out of memory): each entry builds its
// process from a list of numeric parameters, with an ordinary value for each, on an
// image of a depth it accepts. Every concrete public process class has an entry; a
// test checks that against the public headers.
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

namespace kivtest {

using namespace KivImageTransform;

using Params = std::vector<double>;
using Process = std::unique_ptr<CKivInterfacePixelProcess>;

// Pictures, a definition and a file name the processes read or write besides the
// image they run on; the entries point into it, so it must outlive their processes.
struct CatalogueInputs {
    CatalogueInputs();
    CKivObjImage bump, pattern, knock, red, green, blue;
    CKivObjImage splitRed, splitGreen, splitBlue;
    CKivGradientColorsDefine define;
    std::string text;
};

// The process built from `params` (one per kind), or with perPixel a host-style
// subclass that overrides ProcessPixel, which the drivers run pixel by pixel.
using MakeProcess = std::function<Process(CatalogueInputs&, const Params&, bool perPixel)>;

struct CatalogueEntry {
    const char* name;
    int bits;  // a depth the process accepts
    Params ordinary;
    std::string kinds;  // per parameter: 'i' int, 'd' double
    MakeProcess make;
    // The largest magnitude of int to try, for processes whose work or output size
    // grows with a parameter by design.
    int most = INT_MAX;
    // The halo brush re-creates its image, and has none for a radius out of range.
    bool mayEmpty = false;

    Process Make(CatalogueInputs& in, bool perPixel = false) const { return make(in, ordinary, perPixel); }
};

const std::vector<CatalogueEntry>& ProcessCatalogue();

// The name of a class without namespaces or enclosing classes.
std::string ClassName(const std::type_info& type);
// That of a process's dynamic type.
std::string ClassName(const CKivInterfacePixelProcess& process);

}  // namespace kivtest
