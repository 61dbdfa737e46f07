// The bytes of one file copied whole or not at all: the data goes to a
// temporary file beside the target, which replaces the target only when every
// byte was read and written; the copy keeps the source's modification time and
// permission bits. The host moves the data in large steps (copy_file_range
// where the file systems allow it, else reads and writes through the DOS
// layer, so device errors reach the critical-error handler).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum class TransferResult { Done, CreateFailed, ReadFailed, WriteFailed };

// Told the bytes copied so far after each step.
using TransferStep = std::function<void(uint64_t bytesDone)>;

// The step of a copy: 16 times the 61440 bytes of the DOS buffer.
constexpr size_t kTransferChunk = 16 * 61440;

// Copies the file open as sourceHandle (read from where it stands) to
// targetPath. Steps of at most chunkBytes; onStep may be empty.
TransferResult copyOpenFile(int sourceHandle, const std::string& targetPath, size_t chunkBytes,
                            const TransferStep& onStep);

// The host path for the transfer's byte moving; tests turn the fast path off
// to exercise the reads and writes. Returns the previous setting.
bool useCopyFileRange(bool use);
