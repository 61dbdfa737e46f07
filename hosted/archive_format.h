// What kind of archive a file is, told by its first bytes (its name says
// nothing: a download may be named anything).
#pragma once

#include <cstddef>
#include <string>

enum class ArchiveKind { Unknown, Zip, Tar, Cpio, SevenZip, Rar, Lzh, Cab, Iso, Arj, Gzip, Xz, Bzip2 };

// Bytes enough to tell every kind: an ISO image says so at 0x8001.
constexpr size_t kArchiveHeadBytes = 0x8006;

// The kind of the bytes a file starts with (`head` holds `count` of them).
ArchiveKind archiveKindOf(const unsigned char* head, size_t count);
// The same for a host file; Unknown when it cannot be read.
ArchiveKind archiveKindOfFile(const std::string& hostPath);
// "7z", "tar", ... for messages.
const char* archiveKindName(ArchiveKind kind);
// A compressed stream of one member (which may itself be a tar or cpio archive).
bool isCompressedStream(ArchiveKind kind);
