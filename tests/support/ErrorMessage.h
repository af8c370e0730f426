#pragma once
#include <QString>
#include <exception>
#include <functional>

namespace brindlo::test {

// The message of the error that `action` raises, or "<no error>" when it raises none.
inline QString messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

} // namespace brindlo::test
