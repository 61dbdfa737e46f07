#include "fileops/wildcard_batch.h"

#include <vector>

#include "fileops/file_transfer.h"
#include "fileops/fileops_common.h"
#include "fileops/transfer_progress.h"
#include "console/console.h"
#include "dos/dos.h"
#include "dos/dos_place.h"
#include "selector/selector.h"

namespace {

constexpr int kProgressRow = 4;

struct Found {
    std::string name;
    uint64_t size;
};

// The matching files as the search reports them. Taken before the first copy,
// so files copied into the folder meanwhile are not met again, and so the
// batch's size is known for its progress.
std::vector<Found> matchingFiles(const BatchRequest& request) {
    std::vector<Found> files;
    DosFindData found;
    for (int rc = dosFindFirst(request.wildcard.c_str(), dosattr::Archive, &found); rc == DOS_OK;
         rc = dosFindNext(&found))
        files.push_back({found.name, found.size});
    return files;
}

uint64_t totalSize(const std::vector<Found>& files) {
    uint64_t total = 0;
    for (const Found& file : files) total += file.size;
    return total;
}

BatchEnd endOfTransfer(TransferResult result) {
    switch (result) {
    case TransferResult::SameFile: return BatchEnd::SameFile;
    case TransferResult::CreateFailed: return BatchEnd::CreateFailed;
    case TransferResult::ReadFailed: return BatchEnd::ReadFailed;
    case TransferResult::WriteFailed: return BatchEnd::WriteFailed;
    case TransferResult::Done: break;
    }
    return BatchEnd::AllDone;
}

class Batch {
public:
    Batch(const BatchRequest& request, Twindow& progress)
        : request_(request), window_(progress), progress_(progress, kProgressRow) {}

    BatchReport run() {
        dosMakeCurrent(request_.source.c_str());
        const std::vector<Found> files = matchingFiles(request_);
        if (files.empty()) return finish(BatchEnd::NoFiles, true);
        progress_.setBatch(static_cast<int>(files.size()), totalSize(files));
        PacedFrames pacing;  // thousands of names a second: the eye sees 60
        for (size_t i = 0; i < files.size(); ++i) {
            const BatchEnd end = handle(static_cast<int>(i) + 1, files[i].name);
            if (end != BatchEnd::AllDone) return finish(end, i == 0);
        }
        return finish(BatchEnd::AllDone, false);
    }

private:
    // The source folder stays current for the whole walk; the destination is
    // reached by its full path.
    BatchEnd handle(int number, const std::string& name) {
        SourceFile file;
        Delivery delivery;
        bool onItself = false;
        uint64_t free = 0;
        {
            DosSharedLooks looks;  // the file, its destination and the room there, in one go
            if (!file.open(name)) return BatchEnd::OpenFailed;
            onItself = !planOneOfMany(file, name, request_.destination, &delivery);
            free = freeSpaceOf(driveOfPath(request_.destination));
        }
        const uint64_t length = file.length();
        if (!(request_.move && renamesOnMove(delivery)) && length > free) {
            report_.length = length;
            report_.free = free;
            return BatchEnd::NoRoom;
        }
        if (request_.move) report_.bytesMoved += length;
        if (window_.isOpen()) window_.clearInside();
        else window_.open();
        progress_.startFile(number, length);
        if (onItself) return BatchEnd::SameFile;
        if (!delivery.clashes.empty() && !overwriteAgreed(window_, name, "(Y)es or (N)o", delivery.replacesLink())) {
            skip(length);
            return BatchEnd::AllDone;
        }
        showFile(name);
        bool sourceStayed = false;
        const TransferResult copied =
            deliverFile(file.handle(), delivery, request_.move, kTransferChunk, progress_.step(), &sourceStayed);
        file.close();
        if (copied != TransferResult::Done) return endOfTransfer(copied);
        if (!request_.move) return BatchEnd::AllDone;
        if (sourceStayed) {
            report_.bytesMoved -= length;
            ++report_.skipped;
        } else {
            ++report_.moved;
        }
        return BatchEnd::AllDone;
    }

    void skip(uint64_t length) {
        progress_.update(length);
        if (!request_.move) return;
        report_.bytesMoved -= length;
        ++report_.skipped;
    }

    void showFile(const std::string& name) {
        window_.clearInside();
        printHighlighted(window_, 1, name);
        printMessageLines(window_, centredLines({{2, request_.beingLine}, {3, fitInside(window_, request_.destination)}}));
        presentScreen();
    }

    BatchReport finish(BatchEnd end, bool atFirstFile) {
        if (window_.isOpen()) window_.close();
        report_.end = end;
        report_.atFirstFile = atFirstFile;
        return report_;
    }

    const BatchRequest& request_;
    Twindow& window_;
    TransferProgress progress_;
    BatchReport report_;
};

// The wildcard, the source directory and the destination; false when the
// user left on the way (Esc).
bool chooseBatch(const BatchQuestions& questions, BatchRequest* request) {
    if (!chooseWildcard(questions.example, true, &request->wildcard)) return false;
    const std::string sourcePrompt = questions.sourcePrompt + request->wildcard;
    char source[kPathBufferBytes], destination[kPathBufferBytes];
    if (selectPath(kSelectDirectory, source, questions.title, sourcePrompt.c_str())) return false;
    if (selectPath(kSelectDirectory, destination, questions.title, questions.destinationPrompt)) return false;
    request->source = source;
    request->destination = destination;
    return true;
}

// Runs the walk in `progress` (opened with the first file, closed before it
// returns). The current drive and directory are left wherever the walk went.
BatchReport runBatch(const BatchRequest& request, Twindow& progress) {
    if (sameFolder(request.source, request.destination)) {
        BatchReport report;
        report.end = BatchEnd::SameFolder;
        return report;
    }
    return Batch(request, progress).run();
}

// The walk with the place put back after it; false after an Esc on the way.
bool chooseAndRunBatch(const BatchOperation& operation, BatchReport* report) {
    DosPlaceGuard place;
    BatchRequest request;
    request.move = operation.move;
    request.beingLine = operation.beingLine;
    if (!chooseBatch(operation.questions, &request)) return false;
    place.keepDrive(driveOfPath(request.source));
    place.keepDrive(driveOfPath(request.destination));
    Twindow progress;
    defineShadowed(progress, 5, 10, 75, 15, 0, 4);
    *report = runBatch(request, progress);
    return true;
}

}  // namespace

int runBatchOperation(const BatchOperation& operation) {
    BatchReport report;
    if (!chooseAndRunBatch(operation, &report)) return 1;
    Twindow message;
    defineShadowed(message, operation.messageLeft, operation.messageTop, operation.messageRight,
                   operation.messageBottom, 0, 4);
    operation.showEnding(message, report);
    return 1;
}
