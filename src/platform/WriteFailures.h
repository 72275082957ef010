#pragma once

// The failures of the open documents' writes as the user meets them: the reports that came by themselves (an
// automatic save's, a recovery copy's), each shown once and withdrawn once what it told no longer holds, and the
// pace at which a failed save into a document's own file is tried again.
//
// The document controller owns one and passes every write's outcome through it.

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/DocumentController.h"

namespace velquine {

class WriteFailures {
public:
    // The longest wait between two tries of a save that keeps failing (unless the first is longer).
    static constexpr std::chrono::milliseconds longestRetryDelay{60000};

    explicit WriteFailures(DocumentControllerHost& host) : host_(host) {}
    WriteFailures(const WriteFailures&) = delete;
    WriteFailures& operator=(const WriteFailures&) = delete;

    // A write of the document failed, by itself: told, unless its report stands already (the file changed
    // meanwhile takes the place of a failed save's report).
    void failed(Document& document, StandingReport report, const std::string& reason);
    // A report told another way stands from now on (the document's recovery).
    void told(const Document& document, StandingReport report) { standing_.emplace(&document, report); }
    bool stands(const Document& document, StandingReport report) const
    {
        return standing_.contains({&document, report});
    }
    // What the report told no longer holds (a write of that kind worked, or nothing is left to write): withdrawn,
    // if it stands. A save that worked ends the retries too: the next failure is tried again after the first delay.
    void ended(Document& document, StandingReport report);
    // The document holds what its file holds (a save worked, or the file was read again): the reports of a failed
    // save, of the file changed meanwhile and of the recovery go, and the retries end.
    void inFile(Document& document);
    // A save into the document's own file failed: how long until it is tried again. The first delay after the
    // first failure, twice as long after each further one in a row, up to longestRetryDelay.
    std::chrono::milliseconds retryDelay(const Document& document, std::chrono::milliseconds first);
    // The document was let go.
    void forget(const Document& document);

private:
    DocumentControllerHost& host_;
    std::set<std::pair<const Document*, StandingReport>> standing_;
    // The failed saves in a row of each document.
    std::map<const Document*, int> failedSaves_;
};

} // namespace velquine
