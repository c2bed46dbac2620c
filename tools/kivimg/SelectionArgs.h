// Selections from the command line: --select SHAPE, repeatable, each after the first
// added with a leading '+' or taken away with '-', and --feather N.
//
//   rect:X,Y,W,H[@ANGLE]   ellipse:X,Y,W,H[@ANGLE]   roundrect:X,Y,W,H,R[@ANGLE]
//   polygon:X,Y;X,Y;X,Y...[@ANGLE]   wand:X,Y[,TOLERANCE]   mask:FILE
#pragma once

#include <string>
#include <vector>

#include <KivImageTransform/KivImageTransform.h>

namespace kivimg {

struct SelectionArgs {
    std::vector<std::string> shapes;  // the --select values in order
    long feather = 0;
    bool Given() const { return !shapes.empty(); }
};

// Takes every "--select V" / "--select=V" (and "--feather N" / "--feather=N" when
// `withFeather`) out of `args`; returns kExitOk or the status of a usage error.
int TakeSelectionArgs(std::vector<std::string>& args, SelectionArgs& out, bool withFeather = true);

struct ParsedArgs;

// TakeSelectionArgs, then SplitArgs over the rest with `valueOptions`; returns kExitOk
// or the status of the usage error.
int SplitArgsWithSelection(std::vector<std::string> args, const std::vector<std::string>& valueOptions,
                           SelectionArgs& selection, ParsedArgs& parsed, const std::string& context = "");

// Builds the selection over `picture` (a 32-bit picture at canvas point 0, 0): the
// shapes combined in order, then feathered. Returns kExitOk, or the status of the
// error it reported (usage for a malformed shape, file for a mask file or a selection
// that ends up empty or off the picture).
int BuildSelection(const SelectionArgs& args, const KivImageTransform::CKivObjImage& picture,
                   const std::string& pictureName, KivImageTransform::CKivObjSelection& out);

// Softens the selection's border: the mask grows by `radius` on every side and is
// blurred with the grey Gaussian of that radius. False without memory.
bool FeatherSelection(KivImageTransform::CKivObjSelection& selection, int radius);

// Help text for the two options.
extern const char* const kSelectionHelp;

}  // namespace kivimg
