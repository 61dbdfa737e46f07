// Two steps on host paths that writing files whole needs in more than one
// place: the folder a path lies in, and putting a folder's entries on the disk.
#pragma once

#include <string>

// "/a/b/c" -> "/a/b"; "/c" -> "/"; a name without a folder -> "/".
std::string hostFolderOf(const std::string& hostPath);
// fsync of the folder itself: a new, renamed or removed entry is on the
// disk. True also on a file system that cannot sync folders.
bool syncHostFolder(const std::string& folder);
