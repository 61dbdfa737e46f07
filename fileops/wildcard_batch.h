// The walk of "Copy all" and "Move all": every ordinary file of the source
// directory that matches the wildcard, copied (and for a move deleted after
// its complete copy) into the destination, one after the other, with the
// free-space test and the overwrite question per file. The operations choose
// the places and show the ending the report describes.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/window.h"

struct BatchRequest {
    std::string source, destination, wildcard;
    bool move = false;
    const char* beingLine = "";  // "Being copied to" / "Being moved to"
};

enum class BatchEnd { AllDone, NoFiles, SameFolder, SameFile, OpenFailed, ReadFailed, NoRoom, CreateFailed, WriteFailed };

struct BatchReport {
    BatchEnd end = BatchEnd::AllDone;
    bool atFirstFile = false;  // the ending came with the first file found
    uint64_t length = 0, free = 0;  // the file that did not fit and the room there was
    int moved = 0, skipped = 0;
    uint64_t bytesMoved = 0;
};

// What the two operations ask with.
struct BatchQuestions {
    const char* example;            // the wildcard window's second line
    const char* title;              // of both selectors
    const char* sourcePrompt;       // the wildcard is appended
    const char* destinationPrompt;
};

// The wildcard, the source directory and the destination; false when the
// user left on the way (Esc).
bool chooseBatch(const BatchQuestions& questions, BatchRequest* request);

// Runs the walk in `progress` (opened with the first file, closed before it
// returns). The current drive and directory are left wherever the walk went.
BatchReport runBatch(const BatchRequest& request, Twindow& progress);
