/*
 * Turns a command's exception into the text the user sees, by rethrowing it and catching it by
 * type.
 */
#include "work/ErrorMessage.h"

#include <stdexcept>

namespace brindlo::work {

QString messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Eroare necunoscuta");
    }
}

} // namespace brindlo::work
