/*
 * Checks the text that error boxes show and how they are raised. errorBoxText appends a full stop
 * only when the last character's code is above the full stop's (46). runHandler turns an exception
 * escaping its callable into an error box captioned with the application title. TestAnswers
 * records each box shown and supplies queued file-dialog answers, so nothing waits for a user.
 */
#include "widgets/Dialogs.h"
#include "platform/ApplicationTitle.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace brindlo::ui;

// Worked cases: '%' (37) and ',' stay bare, '/' (47), '0' and the non-ASCII 'ă' get a stop, and an
// empty message stays empty.
TEST(ErrorBox, FullStopIsAddedAfterCharactersAboveCode46) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Companie inexistenta", "Companie inexistenta."},
        {"User, Password eronate", "User, Password eronate."},
        {"Gata.", "Gata."},
        {"Lista,", "Lista,"},
        {"Linie-", "Linie-"},
        {"Spatiu ", "Spatiu "},
        {"Procent %", "Procent %"}, // '%' is code 37
        {"Slash /", "Slash /."},    // '/' is code 47, just above the full stop
        {"Cifra 0", "Cifra 0."},
        {"", ""},
        {"Aplicatia Brindlo nu este disponibila pentru user-ul ion.",
         "Aplicatia Brindlo nu este disponibila pentru user-ul ion."},
        {"Țară", "Țară."},
    };
    // The message is streamed on failure so the failing case is named.
    for (const auto& c : cases)
        EXPECT_EQ(errorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
}

TEST(ErrorBox, AnEscapingErrorIsShownCaptionedWithTheTitle) {
    TestAnswers answers;
    bool after = false;
    // The throw leaves the callable, so after stays false; runHandler itself must not rethrow or
    // the test would end here.
    runHandler(nullptr, [&] {
        throw std::runtime_error("Companie inexistenta");
        after = true;
    });
    // An exception that is not a std::exception still yields a box with non-empty text.
    runHandler(nullptr, [] { throw 42; });
    EXPECT_FALSE(after);
    ASSERT_EQ(answers.shown.size(), 2);
    EXPECT_EQ(answers.shown[0].kind, TestAnswers::Shown::Error);
    EXPECT_EQ(answers.shown[0].caption, brindlo::platform::applicationTitle());
    EXPECT_EQ(answers.shown[0].text, QStringLiteral("Companie inexistenta."));
    EXPECT_FALSE(answers.shown[1].text.isEmpty());
}

TEST(FileDialogs, TestsAnswerInAdvance) {
    TestAnswers answers;
    answers.queueOpenFileName(QStringLiteral("/tmp/a.xlsx"));
    EXPECT_EQ(chooseOpenFileName(nullptr), QStringLiteral("/tmp/a.xlsx"));
    // Each queued answer is consumed by one call; with the queue empty the call returns an empty
    // name, as if cancelled.
    EXPECT_TRUE(chooseOpenFileName(nullptr).isEmpty()); // nothing queued: cancelled
}
