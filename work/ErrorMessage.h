#pragma once
// The text a command's error shows the user.
#include <QString>

#include <exception>

namespace brindlo::work {

// The message of any exception, as UTF-8 text; "Eroare necunoscuta" for one that carries none.
QString messageOf(const std::exception_ptr& error);

} // namespace brindlo::work
