#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace util {

// Every message the program shows the user goes through this interface, so
// that the texts stay exact and tests can answer questions and read what the
// user was told. "\r" inside a text stands for a line break.
class UserMessages {
public:
    enum class Icon { None, Information, Warning, Error, Confirmation };
    // YesNoDefaultNo: a question where No is the safe answer (Enter takes it).
    enum class Buttons { Ok, YesNo, YesNoDefaultNo };
    enum class Answer { Ok, Yes, No };

    virtual ~UserMessages() = default;
    virtual Answer show(Icon icon, const QString& text, Buttons buttons) = 0;
    // A message with details the user can unfold (a list of items, say); where
    // there is no place for them only the text is shown.
    virtual Answer showDetailed(Icon icon, const QString& text, Buttons buttons,
                                const QString& details) {
        (void)details;
        return show(icon, text, buttons);
    }

    void plain(const QString& text) { show(Icon::None, text, Buttons::Ok); }
    void information(const QString& text) { show(Icon::Information, text, Buttons::Ok); }
    void warning(const QString& text) { show(Icon::Warning, text, Buttons::Ok); }
    void error(const QString& text) { show(Icon::Error, text, Buttons::Ok); }
    // Yes/No question with the given icon; true for Yes.
    bool ask(Icon icon, const QString& text) {
        return show(icon, text, Buttons::YesNo) == Answer::Yes;
    }
    bool confirm(const QString& text) { return ask(Icon::Confirmation, text); }
    // A question whose default answer is No; true for Yes.
    bool askDefaultNo(Icon icon, const QString& text) {
        return show(icon, text, Buttons::YesNoDefaultNo) == Answer::Yes;
    }
    static bool IsQuestion(Buttons buttons) { return buttons != Buttons::Ok; }
};

// The program-wide instance (the window layer installs its own; the default
// writes to standard error and answers every question with No).
UserMessages& userMessages();
void setUserMessages(UserMessages* messages); // nullptr restores the default

// Writes messages to standard error; questions are answered No.
class ConsoleUserMessages : public UserMessages {
public:
    Answer show(Icon icon, const QString& text, Buttons buttons) override;
};

// Records every message and answers questions from a prepared list (No when the
// list is exhausted). Used by tests and by non-interactive runs.
class RecordingUserMessages : public UserMessages {
public:
    struct Shown {
        Icon icon;
        QString text;
        Buttons buttons;
        QString details;
    };
    Answer show(Icon icon, const QString& text, Buttons buttons) override;
    Answer showDetailed(Icon icon, const QString& text, Buttons buttons,
                        const QString& details) override;

    void queueAnswers(std::initializer_list<Answer> answers) {
        m_answers.insert(m_answers.end(), answers.begin(), answers.end());
    }
    const std::vector<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    void clear() {
        m_shown.clear();
        m_answers.clear();
    }

private:
    std::vector<Shown> m_shown;
    std::deque<Answer> m_answers;
};

} // namespace util
