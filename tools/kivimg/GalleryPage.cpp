/*
 * Turns a list of gallery items into one HTML page held in a string; nothing here touches the
 * disk. GalleryPage groups the items that ran by family, and that one grouping feeds both the
 * index and the card sections, while skipped items go into a table at the end. Links work because
 * the index and the link targets get their ids from the same two anchor functions. Text from the
 * items passes through HtmlText before it enters the page, except in ids, where the anchor
 * functions replace the characters that matter to HTML.
 */
#include "GalleryPage.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

namespace kivimg {

namespace {

// Characters outside this list, among them spaces, quotes, $ and bytes beyond ASCII, make
// ShellWord quote the whole argument.
bool ShellSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("%+,-./:=@_").find(c) != std::string_view::npos;
}

std::string ShellWord(const std::string& arg) {
    // An empty argument has to be quoted as '' or the shell would drop it from the command line.
    bool safe = !arg.empty();
    for (const char c : arg) safe = safe && ShellSafe(c);
    if (safe) return arg;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The anchor of an item: its result's name, or its own when it made nothing.
std::string Anchor(const GalleryItem& item) {
    // A skipped item is named by its name with a prefix, which SkippedTable uses as the id of its
    // row; the other items are named by their result file.
    std::string id = item.skipped.empty() ? item.file : "skipped-" + item.name;
    // Starts from the shell's list and takes four more characters out, % among them because a link
    // would read it as the start of an escape. "a b.png" becomes "a-b.png".
    for (char& c : id)
        if (!ShellSafe(c) || c == '%' || c == ',' || c == ':' || c == '=') c = '-';
    return id;
}

// The prefix keeps a family's id apart from the fixed id "skipped" of the last section. "Black &
// white" becomes "family-Black---white", one dash for each replaced character.
std::string FamilyAnchor(const std::string& family) {
    std::string id = "family-";
    for (const char c : family) id += ShellSafe(c) && c != '%' ? c : '-';
    return id;
}

// The families in the order they first come, each with its items that ran.
std::vector<std::pair<std::string, std::vector<const GalleryItem*>>> ByFamily(
    const std::vector<GalleryItem>& items) {
    // The pointers lead into `items`, so that vector must outlive the result and must not change
    // meanwhile. Items of one family are joined even when others stand between them, and a family
    // whose items were all skipped gets no entry.
    std::vector<std::pair<std::string, std::vector<const GalleryItem*>>> families;
    for (const GalleryItem& item : items) {
        if (!item.skipped.empty()) continue;
        auto at = std::find_if(families.begin(), families.end(),
                               [&](const auto& family) { return family.first == item.family; });
        // The insert may move the vector's storage, so `at` is taken anew from its result before
        // it is used below.
        if (at == families.end()) at = families.insert(at, {item.family, {}});
        at->second.push_back(&item);
    }
    return families;
}

// One line each, so that a line of the page holds a result and its command.
std::string Card(const GalleryItem& item) {
    // The card shows the thumbnail where there is one, but its link leads to the full result
    // either way.
    const std::string shown = item.thumb.empty() ? item.file : item.thumb;
    std::string html = "<div class=\"card\" id=\"" + Anchor(item) + "\"><a class=\"thumb\" href=\"" +
                       HtmlText(item.file) + "\"><img src=\"" + HtmlText(shown) + "\" alt=\"" +
                       HtmlText(item.name) + "\"></a><h3>" + HtmlText(item.name) + "</h3><p>" +
                       HtmlText(item.summary) + "</p>";
    if (!item.params.empty()) html += "<p class=\"params\">" + HtmlText(item.params) + "</p>";
    char time[48];
    // Seconds become milliseconds with one decimal: 0.01234 gives "12.3 ms".
    std::snprintf(time, sizeof time, "%.1f ms", item.seconds * 1000.0);
    // A command line given with the item wins; otherwise it is built from the arguments. Either
    // way it is escaped for HTML after the shell quoting, so the browser shows the line as it is
    // to be typed.
    html += "<code class=\"cmd\">" + HtmlText(item.command.empty() ? ShellCommand(item.args) : item.command) +
            "</code>";
    if (!item.printed.empty()) {
        // The escaping has to come before the line breaks are put in, or their tags would be
        // escaped too and show as text. Replacing the newlines also keeps the card on one line of
        // the page.
        std::string lines = HtmlText(item.printed);
        for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at))
            lines.replace(at, 1, "<br>");
        html += "<p class=\"printed\">prints <samp>" + lines + "</samp></p>";
    }
    html += std::string("<p class=\"meta\">") + time + " with load and save</p></div>\n";
    return html;
}

std::string Index(const std::vector<std::pair<std::string, std::vector<const GalleryItem*>>>& families,
                  std::size_t skipped) {
    std::string html = "<nav class=\"index\">\n";
    for (const auto& [family, members] : families) {
        html += "<p><a class=\"family\" href=\"#" + FamilyAnchor(family) + "\">" + HtmlText(family) +
                "</a><span>";
        for (const GalleryItem* item : members)
            html += "<a href=\"#" + Anchor(*item) + "\">" + HtmlText(item->name) + "</a> ";
        html += "</span></p>\n";
    }
    // This link is written whatever the items hold, so a transitions.html must stand beside the
    // page for it to work.
    html +=
        "<p><a class=\"family\" href=\"transitions.html\">Transitions</a><span>every effect between two "
        "pictures, on a page of its own</span></p>\n";
    // SkippedTable makes its section under the same condition, at least one skipped item, so the
    // link has a target whenever it is shown.
    if (skipped)
        html += "<p><a class=\"family\" href=\"#skipped\">Skipped</a><span>" + std::to_string(skipped) +
                " not shown, each with the reason</span></p>\n";
    return html + "</nav>\n";
}

std::string SkippedTable(const std::vector<GalleryItem>& items) {
    std::string rows;
    for (const GalleryItem& item : items) {
        if (item.skipped.empty()) continue;
        rows += "<tr id=\"" + Anchor(item) + "\"><td><b>" + HtmlText(item.name) + "</b></td><td>" +
                HtmlText(item.family) + "</td><td>" + HtmlText(item.skipped) + "</td></tr>\n";
    }
    // Without skipped items the whole section goes, heading included.
    if (rows.empty()) return "";
    return "<section id=\"skipped\"><h2>Skipped</h2>\n<table class=\"skipped\">\n<tr><th>name</th><th>family"
           "</th><th>why</th></tr>\n" +
           rows + "</table></section>\n";
}

}  // namespace

// Holds the style element with its tags, ready to go into a page's head. The selectors must match
// the class names that Card, Index, SkippedTable and GalleryPage write, so a class is renamed in
// both places. The 150px thumbnail box leaves room for thumbnails up to 144 pixels high, which the
// gallery run makes, and user-select lets one click select a whole command.
const char* const kGalleryStyle =
    "<style>\n"
    "body{font:15px/1.45 system-ui,sans-serif;margin:0;color:#1d232a;background:#f4f4f1}\n"
    "header{background:#1f2933;color:#f4f4f1;padding:1.2em 2em}\n"
    "header h1{margin:0 0 .2em;font-size:1.6em}header p{margin:.2em 0}header a{color:#9fd3ff}\n"
    "main{padding:.5em 2em 3em}h2{margin:1.4em 0 .5em;border-bottom:2px solid #cfd4d9;padding-bottom:.2em}\n"
    ".original{margin:1em 0}.original img{max-width:100%;height:auto;border:1px solid #bbb}\n"
    ".original figcaption{font-size:13px;color:#555}\n"
    "nav.index{background:#fff;border:1px solid #d8dadd;border-radius:6px;padding:.6em 1em;margin:1em 0}\n"
    "nav.index p{margin:.3em 0;display:grid;grid-template-columns:15em 1fr;gap:.5em}\n"
    "nav.index a{color:#1a5fa8;text-decoration:none;margin-right:.6em}\n"
    "nav.index a.family{font-weight:bold;color:#1d232a}\n"
    ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(230px,1fr));gap:14px}\n"
    ".card{background:#fff;border:1px solid #d8dadd;border-radius:6px;padding:8px;min-width:0}\n"
    ".thumb{display:flex;align-items:center;justify-content:center;height:150px;"
    "background:repeating-conic-gradient(#e4e4e4 0 25%,#fff 0 50%) 0 0/16px 16px}\n"
    ".thumb img{max-width:100%;max-height:150px}\n"
    ".card h3{font-size:15px;margin:6px 0 2px}.card p{margin:0 0 4px;font-size:13px;color:#4a525b}\n"
    ".card p.params,.card samp{font-family:monospace;font-size:12px}.card "
    "p.meta{color:#8a9099;font-size:12px}\n"
    "code.cmd{display:block;font-size:12px;background:#eef0f2;padding:4px 6px;border-radius:4px;"
    "overflow-wrap:anywhere;user-select:all;margin:4px 0}\n"
    "table.skipped{border-collapse:collapse;background:#fff}\n"
    "table.skipped td,table.skipped th{padding:4px 10px;border-bottom:1px solid #ddd;text-align:left;"
    "vertical-align:top}\n"
    "figure.transition{display:inline-block;margin:8px;vertical-align:top;width:256px}\n"
    "figure.transition img{width:256px;height:auto}figcaption{font-size:13px}\n"
    "</style>\n";

GalleryItem CommandItem(std::string family, std::string name, std::string summary,
                        std::vector<std::string> args) {
    GalleryItem item;
    item.family = std::move(family);
    item.name = std::move(name);
    item.summary = std::move(summary);
    // The file name must be copied before `args` is moved away below. Arguments "blur",
    // "original.png", "blur.png" give the file "blur.png"; without arguments it stays empty.
    item.file = args.empty() ? std::string() : args.back();
    item.args = std::move(args);
    return item;
}

std::string ShellCommand(const std::vector<std::string>& args) {
    std::string line = "kivimg";
    for (const std::string& arg : args) {
        line += ' ';
        line += ShellWord(arg);
    }
    return line;
}

// Each character is looked at once, so the & of an entity just written is not escaped again. A
// single quote passes unchanged, which means attributes holding this text must be enclosed in
// double quotes, as they are throughout this page.
std::string HtmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string GalleryPage(const std::string& source, const std::string& pictureInfo,
                        const std::vector<GalleryItem>& items) {
    const auto families = ByFamily(items);
    std::size_t skipped = 0;
    // Each true counts as 1, so this is the number of items with a reason for being skipped.
    for (const GalleryItem& item : items) skipped += !item.skipped.empty();
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<title>kivimg demo</title>\n" +
        std::string(kGalleryStyle) +
        "</head><body>\n<header><h1>kivimg demo</h1>\n<p>Every process and command over " + HtmlText(source) +
        ". Each command line, run in this folder, makes the picture above it (they read "
        "<code>original.png</code>, some also a file made before them). Click a picture "
        "for its full size.</p></header>\n<main>\n<figure class=\"original\"><img "
        "src=\"original.png\" alt=\"original\"><figcaption>original.png: " +
        HtmlText(pictureInfo) + "</figcaption></figure>\n" + Index(families, skipped);
    if (families.empty()) html += "<p>No processes are registered yet.</p>\n";
    for (const auto& [family, members] : families) {
        html += "<section id=\"" + FamilyAnchor(family) + "\"><h2>" + HtmlText(family) +
                "</h2>\n<div class=\"grid\">\n";
        // Cards keep the order of `items` within their family, the same order in which the index
        // lists them.
        for (const GalleryItem* item : members) html += Card(*item);
        html += "</div></section>\n";
    }
    return html + SkippedTable(items) + "</main></body></html>\n";
}

}  // namespace kivimg
