#include "fileops/file_transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/committed_file.h"
#include "platform/dos.h"

namespace {

bool g_useCopyFileRange = true;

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
void keepTimesAndMode(int sourceHandle, const CommittedFile& target) {
    struct stat source {};
    if (fstat(dosHostDescriptor(sourceHandle), &source) != 0) return;
    fchmod(target.descriptor(), source.st_mode & 0777);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    futimens(target.descriptor(), times);
}

}  // namespace

bool useCopyFileRange(bool use) {
    const bool previous = g_useCopyFileRange;
    g_useCopyFileRange = use;
    return previous;
}

TransferResult copyOpenFile(int sourceHandle, const std::string& targetPath, size_t chunkBytes,
                            const TransferStep& onStep) {
    CommittedFile target;
    if (target.create(targetPath.c_str()) != DOS_OK) return TransferResult::CreateFailed;
    const TransferResult moved = moveBytes(sourceHandle, target, chunkBytes, onStep);
    if (moved != TransferResult::Done) return moved;  // the temporary file goes with `target`
    keepTimesAndMode(sourceHandle, target);
    return target.commit(false) == DOS_OK ? TransferResult::Done : TransferResult::WriteFailed;
}
