// The actions of the new-files pick list. Each starts and ends on the list
// screen; those that take a number ask for it with the number dialog.
#pragma once

#include <string>

#include "newfiles/new_files_screen.h"
#include "dos/dos.h"

void unzipNewFile(NewFilesScreen& screen);
// The list on the printer.
void printNewFilesList(NewFilesScreen& screen);
void viewNewZipFile(NewFilesScreen& screen);
void moveNewFile(NewFilesScreen& screen);
void makeNewDirectory(NewFilesScreen& screen);
void shellToDos(NewFilesScreen& screen);
void browseFileAreas(NewFilesScreen& screen);

// The printed list: header, entries in groups of 50 each ended by a form
// feed, every line ended by a line feed and a carriage return.
std::string newFilesListText(const NewFiles& files, const DosDate& date, const DosTime& time);
