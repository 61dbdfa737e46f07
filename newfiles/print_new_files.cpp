// "Print File List": the new files on the printer, with the time printed.
#include <cstdio>
#include <string>

#include "newfiles/new_files_actions.h"
#include "dos/printer.h"
#include "toolkit/message.h"

namespace {

// A form feed follows every 50th entry and the last one, so 120 entries get feeds after entries
// 49, 99 and 119.
constexpr int kLinesPerGroup = 50;
// Lines end with a line feed and then a carriage return.
const char kLineEnd[] = "\n\r";
const char kFormFeed = '\f';

std::string timeLine(const DosDate& date, const DosTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "Time %2d:%02d:%02d  Date %d/%d/%d", time.hour, time.minute, time.second,
                  date.month, date.day, date.year);
    return text;
}

}  // namespace

// The whole printout is built as one string: a rule, the title, the time line, a rule and a blank
// line, then one "number   name" line for each entry.
std::string newFilesListText(const NewFiles& files, const DosDate& date, const DosTime& time) {
    const std::string rule(40, '-');
    std::string text = rule + kLineEnd + "Foldrix New files list" + kLineEnd + timeLine(date, time) + kLineEnd +
                       rule + kLineEnd + kLineEnd;
    for (int i = 0; i < files.count(); ++i) {
        text += std::to_string(i) + "   " + files.shown(i) + kLineEnd;
        if ((i + 1) % kLinesPerGroup == 0 || i + 1 == files.count()) text += kFormFeed;
    }
    return text;
}

// The dialog shows the wait message until the printer stream has been written and finished, and
// then it is closed.
void printNewFilesList(NewFilesScreen& screen) {
    Twindow& dialog = screen.dialog();
    dialog.open();
    showWaitMessage(dialog, {{2, "Please wait,"}, {3, "Printing"}, {4, "New file"}, {5, "Information"}});
    PrinterStream printer;
    printer.write(newFilesListText(screen.files(), dosGetDate(), dosGetTime()));
    printer.finish();
    dialog.close();
}
