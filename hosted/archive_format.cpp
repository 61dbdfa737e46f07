/*
 * Picks an archive kind from a file's first bytes by testing fixed signatures in a set order,
 * where the first match wins. archiveKindOfFile reads up to kArchiveHeadBytes from a host file and
 * hands over whatever it got, so a short or unreadable file simply matches fewer signatures. Every
 * test first checks that the bytes it looks at lie within count.
 */
#include "hosted/archive_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// True only when all `length` bytes at `at` are present, so a head too short for a signature never
// matches and memcmp never reads past count.
bool startsWith(const unsigned char* head, size_t count, size_t at, const char* magic, size_t length) {
    return count >= at + length && std::memcmp(head + at, magic, length) == 0;
}

// LHA's method tag "-lh5-", "-lz4-", "-lhd-" at offset 2 of the first header.
bool isLzh(const unsigned char* head, size_t count) {
    // Only '-' at 2 and 6, 'l' at 3 and 'h' or 'z' at 4 are fixed; byte 5 may be anything, so
    // "-lh5-" and "-lzs-" both pass.
    if (count < 7 || head[2] != '-' || head[6] != '-' || head[3] != 'l') return false;
    return (head[4] == 'h' || head[4] == 'z');
}

bool isCpio(const unsigned char* head, size_t count) {
    if (startsWith(head, count, 0, "070701", 6) || startsWith(head, count, 0, "070702", 6) ||
        startsWith(head, count, 0, "070707", 6))
        return true;
    // The binary cpio magic, accepted in either byte order.
    return count >= 2 && ((head[0] == 0xc7 && head[1] == 0x71) || (head[0] == 0x71 && head[1] == 0xc7));
}

}  // namespace

ArchiveKind archiveKindOf(const unsigned char* head, size_t count) {
    if (startsWith(head, count, 0, "PK\x03\x04", 4) || startsWith(head, count, 0, "PK\x05\x06", 4) ||
        startsWith(head, count, 0, "PK\x07\x08", 4))
        return ArchiveKind::Zip;
    if (startsWith(head, count, 0, "7z\xbc\xaf\x27\x1c", 6)) return ArchiveKind::SevenZip;
    if (startsWith(head, count, 0, "Rar!\x1a\x07", 6)) return ArchiveKind::Rar;
    // The literal holds NUL bytes, so its length 8 is given explicitly and the four zeros after
    // "MSCF" must match too.
    if (startsWith(head, count, 0, "MSCF\0\0\0\0", 8)) return ArchiveKind::Cab;
    if (count >= 2 && head[0] == 0x60 && head[1] == 0xea) return ArchiveKind::Arj;
    if (count >= 2 && head[0] == 0x1f && head[1] == 0x8b) return ArchiveKind::Gzip;
    if (startsWith(head, count, 0, "\xfd" "7zXZ\0", 6)) return ArchiveKind::Xz;
    // "BZh" must be followed by a block-size digit 1 to 9, e.g. "BZh9"; "BZh0" or a bare "BZh" is
    // not Bzip2.
    if (startsWith(head, count, 0, "BZh", 3) && count > 3 && head[3] >= '1' && head[3] <= '9') return ArchiveKind::Bzip2;
    if (startsWith(head, count, 257, "ustar", 5)) return ArchiveKind::Tar;
    if (isCpio(head, count)) return ArchiveKind::Cpio;
    // "CD001" sits at 0x8001, so it matches only with at least 0x8006 bytes, exactly
    // kArchiveHeadBytes.
    if (startsWith(head, count, 0x8001, "CD001", 5)) return ArchiveKind::Iso;
    // Checked last: with only four fixed bytes it is the loosest test, so every earlier signature
    // takes priority.
    if (isLzh(head, count)) return ArchiveKind::Lzh;
    return ArchiveKind::Unknown;
}

ArchiveKind archiveKindOfFile(const std::string& hostPath) {
    const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return ArchiveKind::Unknown;
    std::vector<unsigned char> head(kArchiveHeadBytes);
    size_t count = 0;
    // read may return fewer bytes than asked; keep reading until the buffer is full, end of file
    // (0) or an error (-1).
    while (count < head.size()) {
        const ssize_t n = read(fd, head.data() + count, head.size() - count);
        if (n <= 0) break;
        count += static_cast<size_t>(n);
    }
    close(fd);
    return archiveKindOf(head.data(), count);
}

const char* archiveKindName(ArchiveKind kind) {
    switch (kind) {
    case ArchiveKind::Zip: return "zip";
    case ArchiveKind::Tar: return "tar";
    case ArchiveKind::Cpio: return "cpio";
    case ArchiveKind::SevenZip: return "7z";
    case ArchiveKind::Rar: return "rar";
    case ArchiveKind::Lzh: return "lzh";
    case ArchiveKind::Cab: return "cab";
    case ArchiveKind::Iso: return "iso";
    case ArchiveKind::Arj: return "arj";
    case ArchiveKind::Gzip: return "gz";
    case ArchiveKind::Xz: return "xz";
    case ArchiveKind::Bzip2: return "bz2";
    case ArchiveKind::Unknown: break;
    }
    return "unknown";
}

bool isCompressedStream(ArchiveKind kind) {
    return kind == ArchiveKind::Gzip || kind == ArchiveKind::Xz || kind == ArchiveKind::Bzip2;
}
