// For tests whose drives all lie on one file system: moves copy and delete
// while in scope, as they do across file systems.
#pragma once

#include "fileops/file_transfer.h"

class MovesAsAcrossFileSystems {
public:
    MovesAsAcrossFileSystems() : previous_(useRenameForMoves(false)) {}
    ~MovesAsAcrossFileSystems() { useRenameForMoves(previous_); }
    MovesAsAcrossFileSystems(const MovesAsAcrossFileSystems&) = delete;
    MovesAsAcrossFileSystems& operator=(const MovesAsAcrossFileSystems&) = delete;

private:
    bool previous_;
};
