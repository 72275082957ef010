/*
 * Tracks, as (document, report) pairs, which reports stand for each document, and counts how many
 * saves of each document failed in a row. It tells the host when a report is first shown and when
 * it is withdrawn. failed() shows a report only when its pair is newly inserted; ended() and
 * inFile() withdraw reports; retryDelay() counts failures; forget() drops all of a document's
 * entries by pointer.
 */
#include "platform/WriteFailures.h"

#include <algorithm>

namespace velquine {

void WriteFailures::failed(Document& document, StandingReport report, const std::string& reason)
{
    // A report that already stands is not shown again.
    if (!standing_.emplace(&document, report).second)
        return;
    switch (report) {
    case StandingReport::saveFailure:
        host_.showSaveError(document, reason, ReportTiming::byItself);
        break;
    case StandingReport::recoveryCopyFailure:
        host_.showRecoveryCopyError(document, reason);
        break;
    case StandingReport::fileChanged:
        // The saves are no longer tried: what stands is the other program's file.
        standing_.erase({&document, StandingReport::saveFailure});
        failedSaves_.erase(&document);
        host_.showFileChangedMeanwhile(document);
        break;
    case StandingReport::recovered:
        // Recorded as standing, but nothing is shown for it here.
        break;
    }
}

void WriteFailures::ended(Document& document, StandingReport report)
{
    if (report == StandingReport::saveFailure)
        failedSaves_.erase(&document);
    // reportEnded fires only for a report that stood, so ending one twice tells the host once.
    if (standing_.erase({&document, report}))
        host_.reportEnded(document, report);
}

void WriteFailures::inFile(Document& document)
{
    for (const StandingReport report : {StandingReport::saveFailure, StandingReport::fileChanged, StandingReport::recovered})
        ended(document, report);
}

std::chrono::milliseconds WriteFailures::retryDelay(const Document& document, std::chrono::milliseconds first)
{
    // Counts this failure first. With first at 5 s, the delays go 5, 10, 20, 40 s, then 80 s
    // capped to 60 s.
    const int failures = ++failedSaves_[&document];
    // Never sooner than the first delay; doubled step by step up to the longest, so that no run of failures
    // overflows it.
    const std::chrono::milliseconds longest = std::max(first, longestRetryDelay);
    // Raised to 1 ms so that a first delay of zero still grows by doubling.
    std::chrono::milliseconds delay = std::max(first, std::chrono::milliseconds(1));
    for (int step = 1; step < failures && delay < longest; ++step)
        delay *= 2;
    return std::min(delay, longest);
}

void WriteFailures::forget(const Document& document)
{
    std::erase_if(standing_, [&](const auto& standing) { return standing.first == &document; });
    failedSaves_.erase(&document);
}

} // namespace velquine
