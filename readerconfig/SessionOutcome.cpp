#include "readerconfig/SessionOutcome.h"

#include "connection/ReaderError.h"

namespace config {

QString Outcome::line() const {
    return ok ? text : ReaderError::format(text, why.code, why.text);
}

}  // namespace config
