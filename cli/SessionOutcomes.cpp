#include "cli/SessionOutcomes.h"

#include "cli/CliContext.h"

namespace orvel::cli {

namespace {

std::optional<uint32_t> codeOf(const Outcome& o) {
    return o.why.code != 0 ? std::optional<uint32_t>(o.why.code) : std::nullopt;
}

}  // namespace

OutcomeSink SessionOutcomes::sink() {
    return [this](const Outcome& o) {
        if (o.ok) {
            done << o.text;
            return;
        }
        failures << o.line();
        if (!failure) {
            failure = o;
        }
    };
}

int SessionOutcomes::fail(Context& context) const {
    if (failure->refused) {
        return context.usage(failure->line());
    }
    return context.output().failure(ExitRefused, failure->line(), codeOf(*failure));
}

int SessionOutcomes::failAll(Context& context, bool withDone) const {
    const QStringList lines = withDone ? done + failures : failures;
    return context.output().failure(ExitRefused, lines.join(QStringLiteral("; ")),
                                    codeOf(*failure));
}

int SessionOutcomes::failByCode(Context& context) const {
    if (failure->why.code == 0) {
        return context.usage(failure->line());
    }
    return context.output().failure(ExitRefused, failure->line(), failure->why.code);
}

}  // namespace orvel::cli
