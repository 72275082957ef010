#pragma once

// The bookkeeping of a document's editing session (VQDocument): whether one is open, its undo label, the project
// as it was when it opened, and whether it changed anything since.

#include <string>

#include "model/project/VQProject.h"

namespace velquine {

struct EditingSession {
    // The project as it was when the current (or last) session opened.
    VQProject original;
    // The undo label of the current (or last) session.
    std::string label;
    bool open = false;
    // The open session changed something.
    bool changed = false;
};

} // namespace velquine
