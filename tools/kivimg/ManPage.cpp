/*
 * Writes the kivimg manual page as roff source to the given stream, section by section. Commands
 * and processes are listed from Commands() and Processes(), so an entry added there appears here
 * without an edit, while options, exit statuses and examples are fixed text to keep in step by
 * hand. Entry text is plain and goes through Roff, directly or by way of Verbatim; Line adds only
 * a newline, so what it gets must already be roff.
 */
#include "ManPage.h"

#include <string>

#include <KivImageTransform/Version.h>

#include "Batch.h"
#include "Command.h"
#include "Formats.h"
#include "ProcessRun.h"
#include "Registry.h"

namespace kivimg {

namespace {

// Text safe in roff: backslashes escaped, hyphens as minus signs (so that options
// can be searched and copied), and a control character at a line start disarmed.
std::string Roff(const std::string& text) {
    std::string out;
    // The start of the text counts as a line start even where the caller puts it after other
    // words; the \& added then has no width, so nothing shows.
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        // One pass over the source characters keeps the backslashes added here from being escaped
        // again: a\b-c becomes a\eb\-c.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

void Line(std::FILE* out, const std::string& text) { std::fprintf(out, "%s\n", text.c_str()); }

// A block kept as written (the aligned option lists of the commands' help).
void Verbatim(std::FILE* out, const std::string& text) {
    Line(out, ".RS\n.nf");
    std::fputs(Roff(text).c_str(), out);
    // A request counts only at the start of a line, so .fi needs a newline before it. Roff leaves
    // newlines alone, so looking at the unescaped text is enough.
    if (!text.empty() && text.back() != '\n') std::fputc('\n', out);
    Line(out, ".fi\n.RE");
}

void PrintCommands(std::FILE* out) {
    Line(out, ".SH COMMANDS");
    for (const CommandEntry& c : Commands()) {
        Line(out, ".TP\n.B kivimg " + Roff(c.usage));
        Line(out, Roff(WithFormatNames(c.summary)) + ".");
        // Format names go in before Verbatim escapes the text, so their characters are escaped
        // too.
        const std::string details = WithFormatNames(c.details + BatchHelp(c.name));
        if (!details.empty()) Verbatim(out, details);
        if (!c.example.empty()) {
            Line(out, ".IP\nExample:");
            Verbatim(out, c.example);
        }
    }
}

void PrintOptions(std::FILE* out) {
    Line(out, ".SH OPTIONS");
    Line(out, "These options go with every command, anywhere among its arguments.");
    const char* const options[][2] = {
        {"\\-\\-threads N",
         "Threads to work on: 0 (the default) for every core, 1 for one thread, at most 256."},
        {"\\-\\-format EXT",
         "The file format of OUT when it is \\- (standard output) or of a batch's outputs."},
        {"\\-\\-out\\-dir DIR",
         "A batch: the command runs once for each of the input files given after its own arguments and "
         "writes DIR/NAME of each. A file that fails is reported and the rest go on."},
        {"\\-j N", "The files of a batch worked on at once (default: the number of cores)."},
        {"\\-\\-help, \\-h", "Describes the command instead of running it."},
        {"\\-\\-version", "Prints the version (as the only argument)."},
    };
    // The table is roff already and skips Roff, which would turn its \- into \e\- and print a
    // backslash.
    for (const auto& [name, text] : options) Line(out, std::string(".TP\n.B ") + name + "\n" + text);
}

std::string ParamDefault(const Param& p) {
    // Tested before the default value, so a picture parameter reads as required whatever its
    // defaultValue holds.
    if (p.type == ParamType::Image) return "required";
    return p.defaultValue.empty() ? "default empty" : "default " + p.defaultValue;
}

void PrintProcesses(std::FILE* out) {
    Line(out, ".SH PROCESSES");
    Line(out,
         "Each runs with \\fBkivimg apply\\fR NAME [\\-\\-PARAM VALUE ...] IN OUT, or as a step of "
         "\\fBkivimg run\\fR.");
    for (const ProcessEntry& p : Processes()) {
        Line(out, ".SS " + Roff(p.name));
        Line(out, Roff(p.summary) + ". Accepts " + DepthList(AcceptedDepths(p)) + "\\-bit pictures" +
                      (p.measures ? "; prints what it measures, OUT may be left out." : "."));
        for (const Param& param : p.params) {
            // .BI alternates bold and italic from one argument to the next: the name comes out
            // bold, and the quotes hold the description together as one italic argument with its
            // leading space.
            Line(out, ".TP\n.BI \\-\\-" + Roff(param.name) + " \" " + Roff(DescribeParam(param)) + "\"");
            Line(out, Roff(param.help) + " (" + Roff(ParamDefault(param)) + ").");
        }
    }
}

void PrintExitStatus(std::FILE* out) {
    Line(out, ".SH EXIT STATUS");
    const char* const codes[][2] = {
        {"0", "Success."},
        {"1", "A file could not be read or written, or a process failed on it (in a batch: any file)."},
        {"2", "A usage error: unknown command or option, a missing argument or a bad value."},
        {"130", "Interrupted by Ctrl\\-C; no output is left."},
    };
    for (const auto& [code, text] : codes) Line(out, std::string(".TP\n.B ") + code + "\n" + text);
    Line(out, ".PP\nErrors are one line on standard error: \\fBkivimg: FILE: message\\fR.");
}

void PrintExamples(std::FILE* out) {
    Line(out, ".SH EXAMPLES");
    // Plain text, unlike the tables above: Verbatim escapes the hyphens, and its no-fill block
    // keeps one command to a line.
    Verbatim(out,
             "kivimg resize 50% photo.png half.png\n"
             "kivimg resize 800x600 photo.png fit.png\n"
             "kivimg convert photo.png photo.bmp\n"
             "kivimg run photo.png out.png brightness --percent 120 : blur-gauss --horizontal 3\n"
             "kivimg resize 800x --out-dir small -j 4 *.png\n");
}

}  // namespace

void PrintManPage(std::FILE* out) {
    Line(out, std::string(".TH KIVIMG 1 \"\" \"kivimg ") + KIV_VERSION_STRING + "\" \"User Commands\"");
    Line(out, ".SH NAME\nkivimg \\- image processing on the command line");
    Line(out, ".SH SYNOPSIS\n.B kivimg\n.I COMMAND\n[\\fIARGS\\fR]");
    Line(out, ".SH DESCRIPTION");
    Line(out,
         "\\fBkivimg\\fR runs the processes of the KivImageTransform library on picture files, and "
         "converts, resizes, composites and animates them. The format of a file follows its extension; "
         "\\- reads standard input or writes standard output. Output is written to a temporary file and "
         "renamed, so that nothing half\\-written is left.");
    PrintCommands(out);
    PrintOptions(out);
    PrintProcesses(out);
    PrintExitStatus(out);
    PrintExamples(out);
}

}  // namespace kivimg
