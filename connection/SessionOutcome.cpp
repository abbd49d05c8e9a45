#include "connection/SessionOutcome.h"

#include "connection/ReaderError.h"

namespace config {

QString Outcome::line() const {
    if (ok || refused) {
        return text;
    }
    // A reason of this system's own (a reply too short), not the library's.
    if (why.code == 0 && !why.text.isEmpty()) {
        return ReaderError::truncate(text + QStringLiteral(": ") + why.text);
    }
    return ReaderError::format(text, why.code, why.text);
}

}  // namespace config
