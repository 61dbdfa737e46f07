#include "fileops/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "dos/committed_file.h"
#include "dos/host_folders.h"

namespace {

bool g_useCopyFileRange = true;
bool g_renameMoves = true;
std::function<void()> g_pauseForTest;

enum class Step { Moved, End, Unsupported, ReadFailed, WriteFailed };

// One step through the kernel. Errors that say the write went wrong end the
// copy; anything else leaves the rest to reads and writes, which tell a read
// error from a write error.
Step kernelStep(int from, int to, size_t count, uint64_t* done) {
    const ssize_t n = copy_file_range(from, nullptr, to, nullptr, count, 0);
    if (n > 0) {
        *done += static_cast<uint64_t>(n);
        return Step::Moved;
    }
    if (n == 0) return Step::End;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return Step::WriteFailed;
    return Step::Unsupported;
}

Step bufferStep(int sourceHandle, CommittedFile& target, std::vector<char>& buffer, uint64_t* done) {
    size_t got = 0;
    if (dosRead(sourceHandle, buffer.data(), buffer.size(), &got) != DOS_OK) return Step::ReadFailed;
    if (got == 0) return Step::End;
    if (target.write(buffer.data(), got) != DOS_OK) return Step::WriteFailed;
    *done += got;
    return Step::Moved;
}

TransferResult moveBytes(int sourceHandle, CommittedFile& target, size_t chunkBytes, const TransferStep& onStep) {
    const int from = dosHostDescriptor(sourceHandle);
    bool kernel = g_useCopyFileRange;
    std::vector<char> buffer;
    uint64_t done = 0;
    for (;;) {
        Step step = kernel ? kernelStep(from, target.descriptor(), chunkBytes, &done) : Step::Unsupported;
        if (step == Step::Unsupported) {
            kernel = false;
            if (buffer.empty()) buffer.resize(chunkBytes);
            step = bufferStep(sourceHandle, target, buffer, &done);
        }
        if (step == Step::End) return TransferResult::Done;
        if (step == Step::ReadFailed) return TransferResult::ReadFailed;
        if (step == Step::WriteFailed) return TransferResult::WriteFailed;
        if (onStep) onStep(done);
    }
}

// The source's modification time and permission bits, as cp -p keeps them.
void keepTimesAndMode(int sourceHandle, CommittedFile& target) {
    struct stat source {};
    if (fstat(dosHostDescriptor(sourceHandle), &source) != 0) return;
    target.setMode(static_cast<int>(source.st_mode & 0777));
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    futimens(target.descriptor(), times);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The host path names the open file (followed through a link). The name
// is looked at first: a batch's target is mostly not there yet.
bool leadsTo(int sourceHandle, const std::string& host) {
    struct stat opened {}, named {};
    const int fd = dosHostDescriptor(sourceHandle);
    return fd >= 0 && stat(host.c_str(), &named) == 0 && fstat(fd, &opened) == 0 && sameFile(opened, named);
}

// A file may take the entry's place: a link, or an ordinary file DOS may write.
bool replaceable(const DosEntry& entry) {
    constexpr uint8_t kRefused = dosattr::ReadOnly | dosattr::Directory | dosattr::System;
    return entry.link || (entry.attrib & kRefused) == 0;
}

// The entries besides the target's own name that the user agreed to replace.
void removeOtherClashes(const Delivery& delivery) {
    for (const DosEntry& clash : delivery.clashes)
        if (clash.host != delivery.targetHost) dosDeleteEntry(clash);
}

// A move within one file system: the source's entry takes the target's place.
TransferResult renameSource(const Delivery& delivery) {
    if (rename(delivery.source.host.c_str(), delivery.targetHost.c_str()) != 0)
        return errno == ENOSPC || errno == EDQUOT ? TransferResult::WriteFailed : TransferResult::CreateFailed;
    syncHostFolder(hostFolderOf(delivery.targetHost));
    syncHostFolder(hostFolderOf(delivery.source.host));
    return TransferResult::Done;
}

// Right before the target's place is taken: a name that came meanwhile counts too.
bool arrivesOnItselfNow(int sourceHandle, const Delivery& delivery) {
    return leadsTo(sourceHandle, delivery.targetHost) || arrivesOnItself(sourceHandle, delivery);
}

TransferResult copySource(int sourceHandle, const Delivery& delivery, bool durable, size_t chunkBytes,
                          const TransferStep& onStep) {
    CommittedFile target;
    // No clash: the planning found the name free just now, nothing asked since.
    const int created = delivery.clashes.empty() ? target.createWhereFree(delivery.targetHost)
                                                 : target.createEntry(delivery.targetHost);
    if (created != DOS_OK) return TransferResult::CreateFailed;
    const TransferResult moved = moveBytes(sourceHandle, target, chunkBytes, onStep);
    if (moved != TransferResult::Done) return moved;  // the temporary file goes with `target`
    keepTimesAndMode(sourceHandle, target);
    if (g_pauseForTest) g_pauseForTest();
    if (arrivesOnItselfNow(sourceHandle, delivery)) return TransferResult::SameFile;
    return target.commit(durable) == DOS_OK ? TransferResult::Done : TransferResult::WriteFailed;
}

}  // namespace

bool Delivery::replacesLink() const {
    for (const DosEntry& clash : clashes)
        if (clash.link) return true;
    return false;
}

int planDelivery(const DosEntry& source, const std::string& dosName, const std::string& destination,
                 Delivery* delivery) {
    std::string folder;
    delivery->source = source;
    if (int rc = dosArrivalClashes(destination.c_str(), source.hostName, dosName, &delivery->clashes, &folder))
        return rc;
    delivery->targetHost = (folder == "/" ? "" : folder) + "/" + source.hostName;
    return DOS_OK;
}

// Asked of moves only: a copy needs not know.
bool renamesOnMove(const Delivery& delivery) {
    if (!g_renameMoves || !delivery.source.regular) return false;
    struct stat folder {};
    return stat(hostFolderOf(delivery.targetHost).c_str(), &folder) == 0 &&
           static_cast<uint64_t>(folder.st_dev) == delivery.source.device;
}

bool arrivesOnItself(int sourceHandle, const Delivery& delivery) {
    for (const DosEntry& clash : delivery.clashes)
        if (leadsTo(sourceHandle, clash.host)) return true;
    return false;
}

TransferResult deliverFile(int sourceHandle, const Delivery& delivery, bool move, size_t chunkBytes,
                           const TransferStep& onStep, bool* sourceStayed) {
    if (sourceStayed) *sourceStayed = false;
    for (const DosEntry& clash : delivery.clashes)
        if (!replaceable(clash)) return TransferResult::CreateFailed;
    const DosEntry& source = delivery.source;
    if (move && renamesOnMove(delivery)) {
        if (g_pauseForTest) g_pauseForTest();
        if (dosEntryUnchanged(source) && leadsTo(sourceHandle, source.host)) {
            if (arrivesOnItselfNow(sourceHandle, delivery)) return TransferResult::SameFile;
            const TransferResult renamed = renameSource(delivery);
            if (renamed == TransferResult::Done) removeOtherClashes(delivery);
            return renamed;
        }
    }
    const TransferResult copied = copySource(sourceHandle, delivery, move, chunkBytes, onStep);
    if (copied != TransferResult::Done) return copied;
    removeOtherClashes(delivery);
    if (move && dosDeleteEntry(source) != DOS_OK && sourceStayed) *sourceStayed = true;
    return TransferResult::Done;
}

bool useCopyFileRange(bool use) {
    const bool previous = g_useCopyFileRange;
    g_useCopyFileRange = use;
    return previous;
}

bool useRenameForMoves(bool use) {
    const bool previous = g_renameMoves;
    g_renameMoves = use;
    return previous;
}

void setDeliveryPauseForTest(std::function<void()> pause) { g_pauseForTest = std::move(pause); }
