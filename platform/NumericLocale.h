#pragma once
// C libraries that print numbers with printf (libxlsxwriter among them) write the decimal symbol of the C
// library's numeric locale, which a Qt application takes from the user's settings ("," under Romanian
// settings), while file formats want ".". While an object of this class lives, the calling thread prints
// numbers the C way; the rest of the program is not affected.
namespace brindlo::platform {

class ClassicNumbers {
public:
    ClassicNumbers();
    ~ClassicNumbers();
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    void* m_saved = nullptr; // the thread's previous locale (POSIX) or its copy of the name (Windows)
    int m_mode = 0;          // Windows: the thread's previous per-thread locale setting
};

} // namespace brindlo::platform
