// A core session's outcomes as a command reports them: the success texts, every failure line and
// the first failure, and the command's end on a failure.
#pragma once

#include <QStringList>
#include <optional>

#include "connection/SessionCalls.h"

namespace orvel::cli {

class Context;

struct SessionOutcomes {
    QStringList done;
    QStringList failures;
    std::optional<Outcome> failure;  // the first

    // Takes each outcome in order. The sink refers to this object, which must outlive it.
    OutcomeSink sink();

    // A refused input is bad usage (nothing was sent), anything else the reader's refusal with
    // the first failure's line and reason; exit 1 or 2.
    int fail(Context& context) const;
    // The reader's refusal with every failure line, after the success texts when withDone; the
    // first failure's library code. Exit 1.
    int failAll(Context& context, bool withDone) const;
    // A failure without a library code is bad input, else the reader's refusal (the WiFi
    // module's checks report their refusals so).
    int failByCode(Context& context) const;
};

}  // namespace orvel::cli
