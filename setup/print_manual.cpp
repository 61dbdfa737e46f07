// File > Print man: the user manual on the printer in pages of 54 lines,
// each with its page number at the foot.
#include <cstdio>
#include <string>

#include "base/home.h"
#include "dos/printer.h"
#include "setup/setup.h"
#include "toolkit/message.h"
#include "toolkit/text_lines.h"
#include "toolkit/window.h"

namespace {

constexpr const char* kManual = "folduser.man";
constexpr int kLinesPerPage = 54;
constexpr size_t kLineChars = 79;  // a longer line goes on as the next printed line

// Lines end in line feed and carriage return, in that order, as the printer
// always had them; a page ends in an empty line, the footer and a form feed.
std::string nextPage(TextLines& manual, int page) {
    std::string text;
    for (int line = 0; line < kLinesPerPage; ++line) {
        if (!manual.atEnd()) text += manual.next();
        text += "\n\r";
    }
    char footer[96];
    std::snprintf(footer, sizeof footer, "\n\r%67sPage %d\r\f", "", page);
    return text + footer;
}

void printPages(TextLines& manual) {
    PrinterStream printer;
    for (int page = 1; !manual.atEnd(); ++page) printer.write(nextPage(manual, page));
    printer.finish();
}

}  // namespace

void printManual() {
    // The home directory stays current afterwards, as File > Reset leaves it.
    HomeDirVisit home;
    home.stayHome();
    TextLines manual = TextLines::fromHost(shippedFilePath(kManual), kLineChars);
    if (!manual.isOpen()) return showNotice(shippedFileProblem(kManual));
    Twindow window;
    window.define(25, 12, 50, 15, 14, 4, 1, 0);
    window.open();
    showWaitMessage(window, {{1, "Please wait, printing"}, {2, "Foldrix User Manual"}});
    printPages(manual);
    window.close();
}
