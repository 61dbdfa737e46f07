// One chosen file delivered into a folder, whole or not at all. The file
// arrives under its own host name (a long name stays long: short names are
// only how the screens show it) and replaces, once the user agreed, whatever
// a DOS user sees under its name there. The data goes to a temporary file
// beside the target, which replaces the target only when every byte was read
// and written; the copy keeps the source's modification time and permission
// bits. A move deletes its source only after the copy is on the disk, and
// only while the source's name still holds the file that was copied; within
// one file system a move is a rename. A link in the target's place is
// replaced, never written through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos.h"

enum class TransferResult { Done, SameFile, CreateFailed, ReadFailed, WriteFailed };

// Told the bytes copied so far after each step.
using TransferStep = std::function<void(uint64_t bytesDone)>;

// The step of a copy: 16 times the 61440 bytes of the DOS buffer.
constexpr size_t kTransferChunk = 16 * 61440;

struct Delivery {
    DosEntry source;                // the entry chosen, as it was when opened
    std::string targetHost;         // the destination's host folder and the source's host name
    std::vector<DosEntry> clashes;  // what the file would replace: the question is asked first
    bool replacesLink() const;
};

// Where the file open as sourceHandle, chosen as `source`, would arrive in
// DOS folder `destination`; `dosName` is what it is listed as. 0 or a DOS error.
int planDelivery(const DosEntry& source, const std::string& dosName, const std::string& destination,
                 Delivery* delivery);
// A move of it within one file system renames the source: no room needed.
bool renamesOnMove(const Delivery& delivery);
// A file the delivery would replace (the target among them, when it is
// there) is the source itself (a hard link, a link to it, the same folder
// through another drive). Asked again right before the replace.
bool arrivesOnItself(int sourceHandle, const Delivery& delivery);

// Copies (or moves) the file open as sourceHandle as planned, in steps of
// at most chunkBytes; onStep may be empty. The same-file test is made again
// right before the target is replaced. *sourceStayed: a move whose source
// could not be deleted (or whose name holds another file now).
TransferResult deliverFile(int sourceHandle, const Delivery& delivery, bool move, size_t chunkBytes,
                           const TransferStep& onStep, bool* sourceStayed = nullptr);

// The host path for the transfer's byte moving; tests turn the fast path off
// to exercise the reads and writes. Returns the previous setting.
bool useCopyFileRange(bool use);
// Tests on one file system turn renaming moves off to exercise the copy
// that moves across file systems. Returns the previous setting.
bool useRenameForMoves(bool use);
// Tests run this between the copy and its commit: a race made deterministic.
void setDeliveryPauseForTest(std::function<void()> pause);
