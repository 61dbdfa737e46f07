// pkzip and pkunzip served by Info-ZIP's zip and unzip: the command lines the
// menus build are turned into zip/unzip arguments with host paths.
//   pkunzip ZIP [DEST]   extract without stored paths   unzip -j ZIP -d DEST
//   pkunzip ZIP -v       list                           unzip -v ZIP
//   pkzip ZIP FILES [-a] add files without paths        zip -j -nw ZIP files...
// A zip name without an extension gets ".ZIP" and must name a plain file (for
// pkzip also one still to be made); DOS wildcards in FILES are expanded here
// with DOS rules (ordinary files only). An archive pkunzip is given that is
// no zip file by its first bytes (7z, rar, lzh, arj, cab, iso, tar, gz, ...)
// goes to foldrix-unpack instead, with the same two commands:
//   pkunzip ARCHIVE [DEST]  foldrix-unpack x ARCHIVE DEST
//   pkunzip ARCHIVE -v      foldrix-unpack l ARCHIVE
#pragma once

#include <string>
#include <vector>

// "pkzip", "PKUNZIP.EXE", "C:\PK\PKZIP.COM", ... in any case.
bool isPkwareProgram(const std::string& word);

// words: the command, program first. On success *argv holds "zip", "unzip"
// or foldrix-unpack's path and its arguments; false, with the reason in *error, for a command the
// stand-in does not offer.
bool translatePkware(const std::vector<std::string>& words, std::vector<std::string>* argv, std::string* error);

// The host folder a translated command extracts into (unzip's -d), or ""
// for one that extracts nothing (a listing, zip).
std::string extractionFolder(const std::vector<std::string>& argv);
