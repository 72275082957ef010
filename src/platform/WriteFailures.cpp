#include "platform/WriteFailures.h"

#include <algorithm>

namespace velquine {

void WriteFailures::failed(Document& document, StandingReport report, const std::string& reason)
{
    if (!standing_.emplace(&document, report).second)
        return;
    switch (report) {
    case StandingReport::saveFailure:
        host_.showSaveError(document, reason, ReportTiming::byItself);
        break;
    case StandingReport::recoveryCopyFailure:
        host_.showRecoveryCopyError(document, reason);
        break;
    }
}

void WriteFailures::ended(Document& document, StandingReport report)
{
    if (standing_.erase({&document, report}))
        host_.reportEnded(document, report);
}

void WriteFailures::forget(const Document& document)
{
    std::erase_if(standing_, [&](const auto& standing) { return standing.first == &document; });
}

} // namespace velquine
