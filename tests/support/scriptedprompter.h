#pragma once

#include "userprompt.h"

#include <QList>
#include <functional>

// Test double of the message seam: records every request and answers from a
// script (a queue of answers, then a fallback function, then the default
// answer: OK / No / button 0 / cancelled input). Installs itself while it lives.
class ScriptedPrompter : public PromptHandler
{
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    PromptAnswer ask(const PromptRequest &request) override;

    // Queues answers, used in order.
    void answer(const PromptAnswer &a) { queue(a); }
    void answerYes() { PromptAnswer a; a.accepted = true; queue(a); }
    void answerNo() { PromptAnswer a; a.accepted = false; queue(a); }
    void answerButton(int index) { PromptAnswer a; a.button = index; queue(a); }
    void answerText(const QString &text) { PromptAnswer a; a.text = text; queue(a); }
    void answerNumber(int number) { PromptAnswer a; a.number = number; queue(a); }
    // Answers a button question with the button of that text (-1 when the
    // question has none).
    void answerButtonText(const QString &text);
    // Called when the queue is empty.
    void setFallback(std::function<PromptAnswer(const PromptRequest &)> f) { m_fallback = std::move(f); }

    const QList<PromptRequest> &requests() const { return m_requests; }
    // The text as the box shows it to the user: markup rendered for a request
    // marked rich text, any other text as it stands.
    static QString shownText(const PromptRequest &request);
    QStringList texts() const;
    void clear() { m_requests.clear(); }

private:
    void queue(const PromptAnswer &a, const QString &buttonText = QString())
    {
        m_script << a;
        m_buttonTexts << buttonText;
    }

    QList<PromptRequest> m_requests;
    QList<PromptAnswer> m_script;
    std::function<PromptAnswer(const PromptRequest &)> m_fallback;
    QStringList m_buttonTexts; // per queued answer: the button text to look up, or null
};
