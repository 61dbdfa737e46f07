// The walk of "Copy all" and "Move all": every ordinary file of the source
// directory that matches the wildcard, copied (and for a move deleted after
// its complete copy) into the destination, one after the other, with the
// free-space test and the overwrite question per file. The two operations are
// data for one runner: their questions, texts and the ending they show.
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

// What Copy all and Move all differ in.
struct BatchOperation {
    BatchQuestions questions;
    bool move;
    const char* beingLine;  // "Being copied to" / "Being moved to"
    int messageLeft, messageTop, messageRight, messageBottom;  // the ending's window
    void (*showEnding)(Twindow& message, const BatchReport& report);
};

// The whole operation: asks for the wildcard, the source directory and the
// destination, runs the walk in a progress window of its own, puts back the
// current drive and the directories of both folders' drives, then shows the
// ending. Nothing happens after an Esc on the way. Returns 1: the operation
// used the whole screen.
int runBatchOperation(const BatchOperation& operation);
