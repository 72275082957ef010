#pragma once

// One write of a document archive: the project a document held when the write was taken, written by any thread
// while the document goes on changing (DocumentWrite).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/project/VQProject.h"
#include "platform/Document.h"

namespace velquine {

class ArchiveWrite : public DocumentWrite {
public:
    // A save of the project to the url (copy: a copy kept for recovery, which differs only in the message of a
    // failure); saved runs on the main thread once a save was written.
    ArchiveWrite(VQProject project, std::string url, bool copy, std::function<void()> saved);

    // The size of the database the map had when last read or written, which the room a save asks for follows
    // (none when not known); measured runs on the main thread, once the write has ended, with the size of the
    // database this write built, if it built one.
    void expectDatabaseSize(std::optional<std::uint64_t> size, std::function<void(std::uint64_t)> measured);

    // DocumentArchive::writeProject, its error's text in error and what lay beneath it ("No space left on
    // device") in detail.
    bool run(std::optional<std::string>* error, std::string* detail) override;
    void finish(bool written) override;
    // Rights beside the target as DocumentWrite finds them, and, with room asked for, the room of a save of the
    // expected database (else of one as large as room) where the save writes (SaveRoom).
    int blocked(const std::string& url, std::optional<std::uint64_t> room, std::string* folder) const override;

private:
    VQProject project_;
    std::string url_;
    bool copy_;
    std::function<void()> saved_;
    std::optional<std::uint64_t> expectedSize_;
    std::function<void(std::uint64_t)> measured_;
    std::optional<std::uint64_t> builtSize_;
};

} // namespace velquine
