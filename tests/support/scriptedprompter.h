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
    void answer(const PromptAnswer &a) { m_script << a; }
    void answerYes() { PromptAnswer a; a.accepted = true; m_script << a; }
    void answerNo() { PromptAnswer a; a.accepted = false; m_script << a; }
    void answerButton(int index) { PromptAnswer a; a.button = index; m_script << a; }
    void answerText(const QString &text) { PromptAnswer a; a.text = text; m_script << a; }
    void answerNumber(int number) { PromptAnswer a; a.number = number; m_script << a; }
    // Called when the queue is empty.
    void setFallback(std::function<PromptAnswer(const PromptRequest &)> f) { m_fallback = std::move(f); }

    const QList<PromptRequest> &requests() const { return m_requests; }
    QStringList texts() const;
    void clear() { m_requests.clear(); }

private:
    QList<PromptRequest> m_requests;
    QList<PromptAnswer> m_script;
    std::function<PromptAnswer(const PromptRequest &)> m_fallback;
};
