#pragma once

// The failures of the open documents' writes as the user meets them: the reports that came by themselves (an
// automatic save's, a recovery copy's), each shown once and withdrawn once what it told no longer holds.
//
// The document controller owns one and passes every write's outcome through it.

#include <set>
#include <string>
#include <utility>

#include "platform/DocumentController.h"

namespace velquine {

class WriteFailures {
public:
    explicit WriteFailures(DocumentControllerHost& host) : host_(host) {}
    WriteFailures(const WriteFailures&) = delete;
    WriteFailures& operator=(const WriteFailures&) = delete;

    // A write of the document failed, by itself: told, unless its report stands already.
    void failed(Document& document, StandingReport report, const std::string& reason);
    // What the report told no longer holds (a write of that kind worked, or nothing is left to write): withdrawn,
    // if it stands.
    void ended(Document& document, StandingReport report);
    // The document was let go.
    void forget(const Document& document);

private:
    DocumentControllerHost& host_;
    std::set<std::pair<const Document*, StandingReport>> standing_;
};

} // namespace velquine
