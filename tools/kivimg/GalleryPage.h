// The pages of the demo gallery: what each entry shows and the HTML around it.
#pragma once

#include <string>
#include <vector>

namespace kivimg {

// One picture of the gallery and the kivimg command line that makes it.
struct GalleryItem {
    std::string family;  // the heading it is listed under
    std::string name, summary;
    std::string params;  // the parameter values it ran with, "" when none are worth showing
    // Arguments after "kivimg"; files are named relative to the gallery folder.
    std::vector<std::string> args;
    std::string command;  // the line shown, when not the arguments quoted for a shell
    std::string file;     // the result, relative to the gallery folder
    std::string thumb;    // its thumbnail ("" to show the result itself)
    std::string printed;  // what the command printed, "" when nothing
    std::string skipped;  // why it is not in the gallery ("" when it ran)
    double seconds = 0;
};

// The item of a command whose last argument is its result.
GalleryItem CommandItem(std::string family, std::string name, std::string summary,
                        std::vector<std::string> args);

// "kivimg ARGS" with each argument quoted where a POSIX shell needs it.
std::string ShellCommand(const std::vector<std::string>& args);

// `text` with &, <, > and " written as HTML entities.
std::string HtmlText(const std::string& text);

// The style sheet both pages share (no external resources).
extern const char* const kGalleryStyle;

// The index page: a header with the original picture, an index of the families,
// a section of cards per family in the order the items come, and the skipped ones.
std::string GalleryPage(const std::string& source, const std::string& pictureInfo,
                        const std::vector<GalleryItem>& items);

}  // namespace kivimg
