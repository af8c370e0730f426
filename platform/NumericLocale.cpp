/*
 * While a ClassicNumbers object lives, the calling thread prints numbers with "." by switching
 * only that thread's numeric locale; the destructor puts the previous locale back.
 */
#include "platform/NumericLocale.h"

#include <clocale>

#ifdef _WIN32
#include <cstdlib>
#include <cstring>
#else
#include <locale.h>
#endif

namespace brindlo::platform {

#ifdef _WIN32

ClassicNumbers::ClassicNumbers() {
    // With per-thread locales on, the setlocale calls below change this thread alone; the previous
    // mode is kept so the destructor can restore it.
    m_mode = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    if (const char* current = std::setlocale(LC_NUMERIC, nullptr))
        m_saved = _strdup(current);
    std::setlocale(LC_NUMERIC, "C");
}

ClassicNumbers::~ClassicNumbers() {
    if (m_saved) {
        std::setlocale(LC_NUMERIC, static_cast<const char*>(m_saved));
        std::free(m_saved);
    }
    _configthreadlocale(m_mode);
}

#else

ClassicNumbers::ClassicNumbers() {
    // A thread locale that is the current one with classic numbers; printf follows it on this thread.
    locale_t base = duplocale(uselocale(static_cast<locale_t>(nullptr)));
    if (!base)
        return;
    // On success newlocale takes over base, so base is freed only when the call fails.
    locale_t classic = newlocale(LC_NUMERIC_MASK, "C", base);
    if (!classic) {
        freelocale(base);
        return;
    }
    m_saved = uselocale(classic);
}

ClassicNumbers::~ClassicNumbers() {
    if (!m_saved)
        return;
    // uselocale hands back the classic locale made in the constructor, which is freed here.
    locale_t classic = uselocale(static_cast<locale_t>(m_saved));
    freelocale(classic);
}

#endif

} // namespace brindlo::platform
