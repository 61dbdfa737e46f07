// The work folder's files are deleted without a question (File > Clean, and
// the clean-up after Unzip > Test): a setting that names a folder holding the
// user's other files must not empty it.
#pragma once

#include <string>

// True when the ordinary files of DOS folder `work` may all go: it is no
// drive's root, and neither the home folder, the download folder nor the
// communications program's folder, nor a folder that holds any of them.
bool mayCleanWorkArea(const std::string& work);
